// The three marks of tracked changes and their HTML forms. None of them grows when text is typed
// at its edges: typing beside a change is a change of its own.
import { Mark, mergeAttributes } from '@tiptap/core';

/** A colour made safe for a style attribute; empty when nothing usable is left. */
export function usableColour(colour: unknown): string {
	if (typeof colour !== 'string') {
		return '';
	}
	return colour.replace(/[;{}()<>]/g, '').trim();
}

const authorAttributes = () => ({
	changeId: {
		default: null,
		parseHTML: (el: HTMLElement) => el.getAttribute('data-change-id'),
		renderHTML: (attrs: Record<string, unknown>) =>
			attrs.changeId === null ? {} : { 'data-change-id': attrs.changeId }
	},
	authorId: {
		default: null,
		parseHTML: (el: HTMLElement) => el.getAttribute('data-author-id'),
		renderHTML: (attrs: Record<string, unknown>) =>
			attrs.authorId === null ? {} : { 'data-author-id': attrs.authorId }
	},
	authorName: {
		default: null,
		parseHTML: (el: HTMLElement) => el.getAttribute('data-author-name'),
		renderHTML: (attrs: Record<string, unknown>) =>
			attrs.authorName === null ? {} : { 'data-author-name': attrs.authorName }
	},
	authorColor: {
		default: null,
		parseHTML: (el: HTMLElement) => el.style.getPropertyValue('--author-color').trim() || null,
		renderHTML: (attrs: Record<string, unknown>) => {
			const colour = usableColour(attrs.authorColor);
			return colour === '' ? {} : { style: `--author-color: ${colour};` };
		}
	},
	timestamp: { default: null, rendered: false }
});

export const Insertion = Mark.create({
	name: 'insertion',
	inclusive: false,
	addAttributes: authorAttributes,
	parseHTML: () => [{ tag: 'ins[data-change-id]' }],
	renderHTML: ({ HTMLAttributes }) => ['ins', HTMLAttributes, 0]
});

export const Deletion = Mark.create({
	name: 'deletion',
	inclusive: false,
	addAttributes: authorAttributes,
	// Ahead of the strike mark's rule for `del`: a suggested deletion is not struck-through text.
	parseHTML: () => [{ tag: 'del[data-change-id]', priority: 60 }],
	renderHTML: ({ HTMLAttributes }) => ['del', HTMLAttributes, 0]
});

export const FormatChange = Mark.create({
	name: 'formatChange',
	inclusive: false,
	excludes: '',
	addAttributes: () => {
		const base = authorAttributes();
		return {
			...base,
			authorColor: { default: null, parseHTML: base.authorColor.parseHTML, rendered: false },
			authorName: { default: null, rendered: false },
			formatAdded: {
				default: null,
				parseHTML: (el: HTMLElement) => el.getAttribute('data-format-added') || null,
				renderHTML: (attrs: Record<string, unknown>) =>
					attrs.formatAdded ? { 'data-format-added': String(attrs.formatAdded) } : {}
			},
			formatRemoved: {
				default: null,
				parseHTML: (el: HTMLElement) => el.getAttribute('data-format-removed') || null,
				renderHTML: (attrs: Record<string, unknown>) =>
					attrs.formatRemoved ? { 'data-format-removed': String(attrs.formatRemoved) } : {}
			}
		};
	},
	parseHTML: () => [{ tag: 'span[data-format-change]' }],
	renderHTML: ({ mark, HTMLAttributes }) => {
		const parts: string[] = [];
		if (mark.attrs.formatAdded) {
			parts.push(`Added: ${mark.attrs.formatAdded}`);
		}
		if (mark.attrs.formatRemoved) {
			parts.push(`Removed: ${mark.attrs.formatRemoved}`);
		}
		const colour = usableColour(mark.attrs.authorColor);
		return [
			'span',
			mergeAttributes(HTMLAttributes, {
				'data-format-change': 'true',
				title: parts.join(', '),
				...(colour === '' ? {} : { style: `border-bottom: 2px dotted ${colour};` })
			}),
			0
		];
	}
});
