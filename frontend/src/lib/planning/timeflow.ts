// The cards of the time flow page: one per section of every chapter of the active book, labelled,
// previewed and put in story-time order. A saved order places each card it knows; a card it does
// not know (a section or chapter added after the save) falls in at its chapter position × 1000
// plus its section index, so new material of early chapters lands near the top.
import type { TimeSectionOrder } from '$lib/api';

/** One section as the whole-book time sections command answers it. */
export interface BookSection {
	is_flow: boolean;
	label: string;
	preview_text: string;
	section_index: number;
	word_count: number;
}

/** One chapter of the whole-book time sections answer. */
export interface BookChapterSections {
	chapter_id: number;
	chapter_title: string;
	sort_order: number;
	sections: BookSection[];
}

export interface TimeFlowCard {
	/** "<chapter id>-<section index>": the list key and the key into the saved order. */
	id: string;
	chapterId: number;
	chapterTitle: string;
	sortOrder: number;
	sectionIndex: number;
	label: string;
	isFlow: boolean;
	previewText: string;
	wordCount: number;
	rawLabel: string;
}

/** The entries of a save: chapter id, section index, label, story order. */
export type TimeFlowEntry = [number, number, string, number];

export const PREVIEW_MAX = 120;

export function sectionLabel(section: BookSection, sectionCount: number): string {
	if (!section.is_flow) {
		return section.label || 'Time break';
	}
	if (section.section_index === 0 && sectionCount <= 1) {
		return 'Flow';
	}
	return `Flow (${section.section_index + 1})`;
}

/** The preview line; lengths are counted in UTF-16 units. */
export function previewLine(text: string): string {
	if (text.length <= PREVIEW_MAX) {
		return text;
	}
	return `${text.slice(0, PREVIEW_MAX).trim()}...`;
}

/** The cards in chapter order, then section order. */
export function buildCards(chapters: readonly BookChapterSections[]): TimeFlowCard[] {
	return chapters.flatMap((ch) =>
		ch.sections.map((s) => ({
			id: `${ch.chapter_id}-${s.section_index}`,
			chapterId: ch.chapter_id,
			chapterTitle: ch.chapter_title,
			sortOrder: ch.sort_order,
			sectionIndex: s.section_index,
			label: sectionLabel(s, ch.sections.length),
			isFlow: s.is_flow,
			previewText: s.preview_text,
			wordCount: s.word_count,
			rawLabel: s.label
		}))
	);
}

/** The cards in story-time order: the saved order when there is one, else chapter order. */
export function orderCards(
	cards: readonly TimeFlowCard[],
	saved: readonly TimeSectionOrder[]
): TimeFlowCard[] {
	if (saved.length === 0) {
		return [...cards].sort((a, b) => a.sortOrder - b.sortOrder || a.sectionIndex - b.sectionIndex);
	}
	const stored = new Map(saved.map((r) => [`${r.chapter_id}-${r.section_index}`, r.story_order]));
	const rank = (c: TimeFlowCard) => stored.get(c.id) ?? c.sortOrder * 1000 + c.sectionIndex;
	// Array.prototype.sort is stable, so equal ranks keep chapter and section order.
	return [...cards].sort((a, b) => rank(a) - rank(b));
}

/** What a save sends for the cards in on-screen order. */
export function orderEntries(cards: readonly TimeFlowCard[]): TimeFlowEntry[] {
	return cards.map((c, p) => [c.chapterId, c.sectionIndex, c.rawLabel || '', p]);
}
