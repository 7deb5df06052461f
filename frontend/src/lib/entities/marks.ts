// The entity marks of the chapter editor: which ranges of the live document a scan's matches
// cover, and how each mark is drawn. The scanner counts offsets in characters (Unicode scalar
// values) of the editor's plain text, so they index its position map directly.
import type { PlainText } from '$lib/editor/plain-text';

/** A mention the scanner found (`scan_text`). */
export interface EntityMatch {
	entity_id: number;
	entity_name: string;
	entity_type: string;
	color: string;
	start: number;
	end: number;
}

/** One mark to draw: an editor range, its classes and style, and what a click looks up. */
export interface EntityMark {
	from: number;
	to: number;
	className: string;
	style: string;
	entityId: number;
	entityName: string;
	color: string;
}

/** The alpha as two hexadecimal digits of alpha × 255 ("33" for 0.2). */
export function alphaHex(alpha: number): string {
	return Math.round(Math.max(0, Math.min(1, alpha)) * 255)
		.toString(16)
		.padStart(2, '0');
}

// A colour goes into a style attribute: only a "#" and six hexadecimal digits pass.
function safeColour(color: string): string {
	return /^#[0-9a-fA-F]{6}$/.test(color) ? color : '#888888';
}

/** The inline style of one entity's marks, given the ids of the visible entities. */
export function markStyle(color: string, entityId: number, viewed: ReadonlySet<number>): string {
	const c = safeColour(color);
	const inSet = viewed.has(entityId);
	const alpha = viewed.size === 0 ? 0.15 : inSet ? 0.2 : 0.06;
	const border = viewed.size > 0 && !inSet ? '40' : '99';
	let style = `background-color: ${c}${alphaHex(alpha)}; border-bottom: 2px solid ${c}${border}; cursor: pointer;`;
	if (inSet) {
		style += ' border-radius: 2px;';
	}
	return style;
}

/** The marks of a scan's matches over the plain text they were found in. */
export function entityMarks(
	matches: readonly EntityMatch[],
	plain: PlainText,
	viewed: ReadonlySet<number>
): EntityMark[] {
	// Width in editor positions of each character (2 for one outside the Basic Multilingual Plane);
	// a text without surrogates (the usual chapter) needs no table: every width is 1.
	let widths: number[] | null = null;
	if (/[\uD800-\uDFFF]/.test(plain.text)) {
		widths = [];
		for (const ch of plain.text) {
			widths.push(ch.length);
		}
	}
	const out: EntityMark[] = [];
	for (const m of matches) {
		const start = m.start;
		const last = m.end - 1;
		if (
			!Number.isInteger(start) ||
			!Number.isInteger(last) ||
			start < 0 ||
			start >= plain.map.length
		) {
			continue;
		}
		const from = plain.map[start];
		const lastPos = plain.map[last];
		if (from === undefined || lastPos === undefined || from < 0 || lastPos < 0) {
			continue;
		}
		const to = lastPos + (widths?.[last] ?? 1);
		if (to <= from) {
			continue;
		}
		const type = String(m.entity_type ?? '').replace(/[^a-zA-Z0-9_-]/g, '');
		out.push({
			from,
			to,
			className: `entity-mark entity-type-${type}`,
			style: markStyle(m.color, m.entity_id, viewed),
			entityId: m.entity_id,
			entityName: m.entity_name,
			color: safeColour(m.color)
		});
	}
	return out;
}

/** Maps marker ids to their entity's colour, for entities of the list that have one. */
export function markerColours(
	pairs: readonly (readonly [number, number])[],
	entities: readonly { id: number; color: string }[]
): Record<number, string> {
	const colours = new Map(entities.filter((e) => e.color).map((e) => [e.id, e.color]));
	const out: Record<number, string> = {};
	for (const [markerId, entityId] of pairs) {
		const c = colours.get(entityId);
		if (c) {
			out[markerId] = c;
		}
	}
	return out;
}

/** The ids of the visible entities. */
export function visibleIds(entities: readonly { id: number; visible: boolean }[]): Set<number> {
	return new Set(entities.filter((e) => e.visible).map((e) => e.id));
}
