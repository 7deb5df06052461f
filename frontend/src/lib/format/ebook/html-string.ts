// A document's content as HTML text, written straight from the schema's `toDOM` shapes: the same
// markup the editor's DOM serialisation gives (marks opened and kept across text nodes the same way,
// attributes in the same order, the HTML serialisation's escaping and void elements), without
// building a DOM tree for a whole chapter and reading it back. Anything those shapes may hold that text
// cannot stand for the same way (a DOM node, a namespace, an unusual attribute name, an element
// whose text is raw, an array among the attributes) makes it answer null, and the caller uses the
// DOM serialisation instead.
import type { DOMOutputSpec, Fragment, Mark, Node, Schema } from '@tiptap/pm/model';

const VOID = new Set(
	'area base basefont bgsound br col embed frame hr img input keygen link meta param source track wbr'.split(
		' '
	)
);
const RAW_TEXT = new Set('style script xmp iframe noembed noframes plaintext noscript'.split(' '));
const TAG = /^[a-zA-Z][a-zA-Z0-9-]*$/;
const ATTR = /^[a-zA-Z_][a-zA-Z0-9_.:-]*$/;

class Unsupported extends Error {}

export function escapeText(s: string): string {
	return s.replace(/[&<>\u00a0]/g, (c) =>
		c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&nbsp;'
	);
}

export function escapeAttribute(s: string): string {
	return s.replace(/[&"<>\u00a0]/g, (c) =>
		c === '&' ? '&amp;' : c === '"' ? '&quot;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : '&nbsp;'
	);
}

/**
 * A rendered element: the markup before its content and after it. Without a hole, `open` holds the
 * element's own children and content would go at their end.
 */
interface Rendered {
	open: string;
	close: string;
	hole: boolean;
}

export interface StringSerializer {
	/** The fragment's HTML, or null when the DOM serialisation must write it. */
	fragment(content: Fragment): string | null;
}

/**
 * A serialiser for `schema`. `styleOf` answers what a `style` attribute reads after the page's CSS
 * parser has taken it in (null when the element would have none), as the DOM serialisation writes it.
 */
export function stringSerializer(
	schema: Schema,
	styleOf: (css: string) => string | null
): StringSerializer {
	const styles = new Map<string, string | null>();
	const style = (css: string) => {
		let out = styles.get(css);
		if (out === undefined) {
			out = styleOf(css);
			styles.set(css, out);
		}
		return out;
	};

	function checkAttrs(attrs: Record<string, unknown>): void {
		for (const v of Object.values(attrs)) {
			if (v !== null && typeof v === 'object') {
				throw new Unsupported();
			}
		}
	}

	function render(shape: DOMOutputSpec): Rendered {
		if (!Array.isArray(shape)) {
			throw new Unsupported();
		}
		const tag = shape[0];
		if (typeof tag !== 'string' || !TAG.test(tag)) {
			throw new Unsupported();
		}
		const name = tag.toLowerCase();
		if (RAW_TEXT.has(name)) {
			throw new Unsupported();
		}
		let open = `<${name}`;
		let start = 1;
		const attrs = shape[1];
		if (
			attrs &&
			typeof attrs === 'object' &&
			(attrs as { nodeType?: unknown }).nodeType === undefined &&
			!Array.isArray(attrs)
		) {
			start = 2;
			const seen = new Set<string>();
			for (const [key, raw] of Object.entries(attrs as Record<string, unknown>)) {
				if (raw === null || raw === undefined) {
					continue;
				}
				if (!ATTR.test(key)) {
					throw new Unsupported();
				}
				const attr = key.toLowerCase();
				if (seen.has(attr)) {
					throw new Unsupported();
				}
				seen.add(attr);
				const value = attr === 'style' && key === 'style' ? style(String(raw)) : String(raw);
				if (value !== null) {
					open += ` ${attr}="${escapeAttribute(value)}"`;
				}
			}
		}
		open += '>';
		if (VOID.has(name)) {
			if (shape.length > start) {
				throw new Unsupported();
			}
			return { open, close: '', hole: false };
		}
		let before = '';
		let after = '';
		let hole = false;
		for (let i = start; i < shape.length; i++) {
			const child = shape[i] as DOMOutputSpec | 0;
			if (child === 0) {
				if (i < shape.length - 1 || i > start) {
					throw new Unsupported();
				}
				return { open, close: `</${name}>`, hole: true };
			}
			let part: string;
			if (typeof child === 'string') {
				part = escapeText(child);
			} else {
				const inner = render(child);
				if (inner.hole) {
					if (hole) {
						throw new Unsupported();
					}
					hole = true;
					before += inner.open;
					after = inner.close;
					continue;
				}
				part = inner.open + inner.close;
			}
			if (hole) {
				after += part;
			} else {
				before += part;
			}
		}
		return hole
			? { open: open + before, close: after + `</${name}>`, hole: true }
			: { open: open + before, close: `</${name}>`, hole: false };
	}

	function node(n: Node): string {
		if (n.isText) {
			return escapeText(n.text ?? '');
		}
		const toDOM = n.type.spec.toDOM;
		if (!toDOM) {
			throw new Unsupported();
		}
		checkAttrs(n.attrs);
		const r = render(toDOM(n));
		if (!r.hole) {
			return r.open + r.close;
		}
		if (n.isLeaf) {
			throw new Unsupported();
		}
		return r.open + fragment(n.content) + r.close;
	}

	function mark(m: Mark, inline: boolean): Rendered {
		const toDOM = m.type.spec.toDOM;
		if (!toDOM) {
			throw new Unsupported();
		}
		checkAttrs(m.attrs);
		const r = render(toDOM(m, inline));
		// Without a hole the content goes at the end of the mark's element, which a void one drops.
		if (!r.hole && r.close === '') {
			throw new Unsupported();
		}
		return r;
	}

	// Marks are opened and closed as the DOM serialisation nests them: a mark equal to the open one
	// at the same depth stays open unless its type does not span.
	function fragment(content: Fragment): string {
		let out = '';
		const active: { mark: Mark; close: string }[] = [];
		content.forEach((n) => {
			if (active.length || n.marks.length) {
				let keep = 0;
				let rendered = 0;
				while (keep < active.length && rendered < n.marks.length) {
					const next = n.marks[rendered];
					if (!next.type.spec.toDOM) {
						rendered++;
						continue;
					}
					if (!next.eq(active[keep].mark) || next.type.spec.spanning === false) {
						break;
					}
					keep++;
					rendered++;
				}
				while (keep < active.length) {
					out += active.pop()!.close;
				}
				while (rendered < n.marks.length) {
					const add = n.marks[rendered++];
					const r = mark(add, n.isInline);
					active.push({ mark: add, close: r.close });
					out += r.open;
				}
			}
			out += node(n);
		});
		while (active.length) {
			out += active.pop()!.close;
		}
		return out;
	}

	return {
		fragment(content) {
			try {
				return fragment(content);
			} catch (err) {
				if (err instanceof Unsupported) {
					return null;
				}
				throw err;
			}
		}
	};
}
