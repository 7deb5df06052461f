// The chapter outline's arithmetic and lists: totals and progress of word-count targets, the
// progress colour, the target text as typed, the chapter statuses and the entities each chapter
// mentions grouped by type. No state and no commands; the outline store and page use it.
import type { ChapterCounts, Entity } from '$lib/api';
import { customStatusColour, type CustomStatus } from './statuses';

/** The built-in chapter statuses in menu order, with the colour of their dot and card bar. */
export const OUTLINE_STATUSES = [
	{ name: 'Outline', colour: '#9c9690', text: '#6b6560' },
	{ name: 'Draft', colour: '#d97706', text: '#d97706' },
	{ name: 'Revised', colour: '#2d6a5e', text: '#2d6a5e' },
	{ name: 'Final', colour: '#1f4d44', text: '#1f4d44' }
] as const;

/** The status a chapter shows and is saved with: an empty stored status reads as "Outline". */
export function shownStatus(status: string | null | undefined): string {
	return status ? status : 'Outline';
}

export interface StatusLook {
	kind: 'builtin' | 'custom' | 'orphan';
	/** Dot and card bar colour; null for an orphan (a plain card). */
	colour: string | null;
	/** Pill text colour; null keeps the theme's. */
	text: string | null;
}

export function statusLook(status: string, custom: readonly CustomStatus[]): StatusLook {
	const name = shownStatus(status);
	const builtIn = OUTLINE_STATUSES.find((s) => s.name === name);
	if (builtIn) {
		return { kind: 'builtin', colour: builtIn.colour, text: builtIn.text };
	}
	const colour = customStatusColour(name, custom);
	return colour === null
		? { kind: 'orphan', colour: null, text: null }
		: { kind: 'custom', colour, text: colour };
}

/** Whole percent of `part` over `whole`, halves upward, capped at 100; null unless whole > 0. */
export function percentOf(part: number, whole: number | null | undefined): number | null {
	if (whole === null || whole === undefined || whole <= 0) {
		return null;
	}
	return Math.min(100, Math.round((part / whole) * 100));
}

export interface OutlineTotals {
	words: number;
	target: number;
	progress: number | null;
}

export function outlineTotals(
	chapters: readonly { id: number; word_count_target: number | null }[],
	wordCounts: Readonly<Record<number, number>>
): OutlineTotals {
	let words = 0;
	let target = 0;
	for (const c of chapters) {
		words += wordCounts[c.id] ?? 0;
		target += c.word_count_target ?? 0;
	}
	return { words, target, progress: percentOf(words, target) };
}

/** HSL colour of a progress: muted red at 0 %, dark teal at 100 %. */
export function progressColour(progress: number): string {
	const a = Math.min(100, Math.max(0, progress)) / 100;
	const hue = Math.round((2 + 168 * a) * 10) / 10;
	const lightness = Math.round((52 - 22 * a) * 10) / 10;
	return `hsl(${hue}, 40%, ${lightness}%)`;
}

/** The target a typed text gives: empty → null, else its leading whole number, never negative. */
export function parseTarget(text: string): number | null {
	const trimmed = text.trim();
	if (trimmed === '') {
		return null;
	}
	const n = parseInt(trimmed, 10);
	return Number.isNaN(n) || n < 0 ? 0 : n;
}

export interface Mention {
	id: number;
	name: string;
	colour: string;
	count: number;
}

/** The mention lists the cards show, in row order; entities of type "other" are never shown. */
export const MENTION_ROWS = [
	{ type: 'character', label: 'Characters', icon: 'bi-person' },
	{ type: 'place', label: 'Places', icon: 'bi-geo-alt' },
	{ type: 'thing', label: 'Things', icon: 'bi-box' }
] as const;

export type MentionLists = Record<'character' | 'place' | 'thing' | 'other', Mention[]>;

/**
 * Each scanned chapter's mentioned entities grouped by type, most mentioned first, then by name;
 * an entity missing from the entity list is skipped.
 */
export function buildMentions(
	scan: readonly ChapterCounts[],
	entities: readonly Pick<Entity, 'id' | 'entity_type'>[],
	compare: (a: string, b: string) => number = new Intl.Collator().compare
): Record<number, MentionLists> {
	const typeOf = new Map(entities.map((e) => [e.id, e.entity_type]));
	const result: Record<number, MentionLists> = {};
	for (const chapter of scan) {
		const lists: MentionLists = { character: [], place: [], thing: [], other: [] };
		for (const e of chapter.entity_counts) {
			const type = typeOf.get(e.entity_id);
			if (type === undefined) {
				continue;
			}
			const list = type in lists ? lists[type as keyof MentionLists] : lists.other;
			list.push({ id: e.entity_id, name: e.entity_name, colour: e.color, count: e.count });
		}
		for (const list of Object.values(lists)) {
			list.sort((a, b) => b.count - a.count || compare(a.name, b.name));
		}
		result[chapter.chapter_id] = lists;
	}
	return result;
}

export function mentionTitle(count: number): string {
	return `${count} mention${count === 1 ? '' : 's'} — click to focus`;
}

/** The list with one item moved by `step` places; null when that would leave either end. */
export function moved<T>(list: readonly T[], index: number, step: -1 | 1): T[] | null {
	const to = index + step;
	if (index < 0 || index >= list.length || to < 0 || to >= list.length) {
		return null;
	}
	const copy = list.slice();
	[copy[index], copy[to]] = [copy[to], copy[index]];
	return copy;
}
