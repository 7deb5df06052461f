// The rich-text matter page's editor schema: the editor's basic blocks and marks without headings,
// paragraph alignment, font family and size on a text style, and block images of stored images
// (id, alternative text, CSS width) with a resize handle. The typesetting reads this JSON, so a
// node, mark or attribute change here is a stored-format change.
import { getSchema, Node, type AnyExtension, type JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import StarterKit from '@tiptap/starter-kit';
import TextAlign from '@tiptap/extension-text-align';
import { FontFamily, FontSize, TextStyle } from '@tiptap/extension-text-style';
import { Placeholder } from '@tiptap/extensions';
import { imageSrcFor } from '$lib/api/urls';
import { keepKnown, plainTextDoc, richDocFromContent, storedImageId, type DocNode } from './matter';

/** The narrowest an image can be made by its handle, in CSS pixels. */
export const MIN_IMAGE_WIDTH = 40;

/** The width an image takes after a drag of `dx` pixels from `startWidth`. */
export function resizedWidth(startWidth: number, dx: number): number {
	return Math.max(MIN_IMAGE_WIDTH, Math.round(startWidth + dx));
}

export const PageImage = Node.create({
	name: 'image',
	group: 'block',
	atom: true,
	draggable: true,

	addAttributes() {
		return {
			imageId: {
				default: null,
				parseHTML: (el) => storedImageId(el.getAttribute('src')),
				renderHTML: (attrs) => ({ src: imageSrcFor(attrs.imageId as number | null) })
			},
			alt: {
				default: '',
				parseHTML: (el) => el.getAttribute('alt') ?? '',
				renderHTML: (attrs) => ({ alt: attrs.alt })
			},
			width: {
				default: null,
				parseHTML: (el) => el.style.width || null,
				renderHTML: (attrs) => (attrs.width ? { style: `width: ${attrs.width}` } : {})
			}
		};
	},

	parseHTML() {
		// Only stored images become image nodes; any other address is left out.
		return [
			{
				tag: 'img[src]',
				getAttrs: (el) =>
					storedImageId((el as HTMLElement).getAttribute('src')) === null ? false : null
			}
		];
	},

	renderHTML({ HTMLAttributes }) {
		return ['img', HTMLAttributes];
	},

	addNodeView() {
		return ({ node, getPos, editor }) => {
			const dom = document.createElement('div');
			dom.className = 'page-image';
			const img = document.createElement('img');
			const handle = document.createElement('span');
			handle.className = 'resize-handle';
			handle.title = 'Drag to resize';
			dom.append(img, handle);
			let current = node;
			const show = () => {
				img.src = imageSrcFor(current.attrs.imageId as number | null) ?? '';
				img.alt = String(current.attrs.alt ?? '');
				img.style.width = (current.attrs.width as string | null) ?? '';
			};
			show();

			handle.addEventListener('mousedown', (down) => {
				down.preventDefault();
				down.stopPropagation();
				const startX = down.clientX;
				const startWidth = img.getBoundingClientRect().width;
				let width = startWidth;
				const move = (e: MouseEvent) => {
					width = resizedWidth(startWidth, e.clientX - startX);
					img.style.width = `${width}px`;
				};
				const up = () => {
					window.removeEventListener('mousemove', move);
					window.removeEventListener('mouseup', up);
					const pos = typeof getPos === 'function' ? getPos() : undefined;
					if (typeof pos === 'number') {
						editor.view.dispatch(
							editor.view.state.tr.setNodeMarkup(pos, undefined, {
								...current.attrs,
								width: `${width}px`
							})
						);
					}
				};
				window.addEventListener('mousemove', move);
				window.addEventListener('mouseup', up);
			});

			return {
				dom,
				update: (next) => {
					if (next.type !== current.type) {
						return false;
					}
					current = next;
					show();
					return true;
				},
				stopEvent: (e) => e.target === handle,
				ignoreMutation: () => true
			};
		};
	}
});

/** The rich-text page editor's extensions. */
export function pageExtensions(placeholder = 'Start writing...'): AnyExtension[] {
	return [
		StarterKit.configure({ heading: false, link: false }),
		TextAlign.configure({ types: ['paragraph'] }),
		TextStyle,
		FontFamily,
		FontSize,
		PageImage,
		Placeholder.configure({ placeholder })
	];
}

let schema: Schema | null = null;

export function pageSchema(): Schema {
	schema ??= getSchema(pageExtensions());
	return schema;
}

function textOf(node: DocNode): string {
	if (typeof node.text === 'string') {
		return node.text;
	}
	return (node.content ?? []).map(textOf).join(node.type === 'doc' ? '\n\n' : '');
}

/**
 * The document a page's stored content opens as: its JSON with what the schema does not know left
 * out, or its plain text; JSON that still does not fit the schema opens as its text.
 */
export function pageDocFor(content: string, schema: Schema): JSONContent {
	const doc = richDocFromContent(content);
	const kept = keepKnown(
		doc,
		new Set(Object.keys(schema.nodes)),
		new Set(Object.keys(schema.marks))
	);
	if (kept && kept.type === 'doc') {
		try {
			const node = schema.nodeFromJSON(kept);
			node.check();
			return node.toJSON() as JSONContent;
		} catch {
			// read as text below
		}
	}
	return schema.nodeFromJSON(plainTextDoc(textOf(doc))).toJSON() as JSONContent;
}
