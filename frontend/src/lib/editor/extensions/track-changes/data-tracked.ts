// The block attribute of tracked block changes: null, or the change record as JSON in
// `data-tracked`.

export type TrackedOrigin = 'paragraphInserted' | 'boundaryDeleted' | string;

export interface DataTracked {
	changeId: string;
	authorId: string | null;
	authorName: string | null;
	authorColor: string | null;
	timestamp: string | null;
	originalType: TrackedOrigin;
	originalAttrs?: Record<string, unknown>;
}

export const DEFAULT_TRACKED_TYPES = [
	'paragraph',
	'heading',
	'blockquote',
	'codeBlock',
	'listItem',
	'bulletList',
	'orderedList'
];

/** The attribute read from its HTML form; text that is not a JSON object reads as null. */
export function parseDataTracked(text: string | null): DataTracked | null {
	if (text === null) {
		return null;
	}
	try {
		const value: unknown = JSON.parse(text);
		return value !== null && typeof value === 'object' && !Array.isArray(value)
			? (value as DataTracked)
			: null;
	} catch {
		return null;
	}
}

export function dataTrackedAttribute() {
	return {
		dataTracked: {
			default: null,
			parseHTML: (el: HTMLElement) => parseDataTracked(el.getAttribute('data-tracked')),
			renderHTML: (attrs: Record<string, unknown>) =>
				attrs.dataTracked ? { 'data-tracked': JSON.stringify(attrs.dataTracked) } : {}
		}
	};
}
