// Pure rules of the style tools (Adverb Density, Weak Words): rates, the chapter groups and their
// count line, the filters and pills, and which words of a context are marked.
import { contextSegments, plural } from './repetition';

export interface Located {
	chapter_id: number;
	chapter_title: string;
}

export interface ChapterGroup<T> {
	chapter_id: number;
	chapter_title: string;
	items: T[];
}

/** The items grouped by chapter: groups in the order of their first item, items in list order. */
export function groupByChapter<T extends Located>(items: readonly T[]): ChapterGroup<T>[] {
	const groups = new Map<number, ChapterGroup<T>>();
	for (const item of items) {
		let group = groups.get(item.chapter_id);
		if (!group) {
			group = { chapter_id: item.chapter_id, chapter_title: item.chapter_title, items: [] };
			groups.set(item.chapter_id, group);
		}
		group.items.push(item);
	}
	return [...groups.values()];
}

/** "12 instances across 3 chapters". */
export function countLine(instances: number, chapters: number): string {
	return `${instances} instance${plural(instances)} across ${chapters} chapter${plural(chapters)}`;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** Part of a whole in percent with `digits` decimals, "0.0%"-style when the whole is 0. */
export function percent(part: unknown, whole: unknown, digits: number): string {
	const w = num(whole);
	return `${(w > 0 ? (num(part) / w) * 100 : 0).toFixed(digits)}%`;
}

export interface Figure {
	label: string;
	value: string;
	danger?: boolean;
}

export interface AdverbSummary {
	total_dialogue_spans?: number;
	attributions_with_adverbs?: number;
	total_instances?: number;
	redundant_count?: number;
	top_adverbs?: { word: string; count: number }[];
}

export function adverbFigures(a: AdverbSummary): Figure[] {
	return [
		{
			label: 'Tag adverb rate',
			value: percent(a.attributions_with_adverbs, a.total_dialogue_spans, 1)
		},
		{ label: 'Adverbs found', value: String(num(a.total_instances)) },
		{ label: 'Dialogue spans', value: String(num(a.total_dialogue_spans)) },
		{ label: 'Redundant', value: String(num(a.redundant_count)), danger: true }
	];
}

export interface WeakSummary {
	total_manuscript_words?: number;
	total_weak_matches?: number;
	results?: { word: string; total_count: number }[];
}

export function weakFigures(w: WeakSummary): Figure[] {
	return [
		{ label: 'Of manuscript', value: percent(w.total_weak_matches, w.total_manuscript_words, 2) },
		{ label: 'Weak words', value: num(w.total_weak_matches).toLocaleString() },
		{ label: 'Total words', value: num(w.total_manuscript_words).toLocaleString() },
		{ label: 'Distinct', value: String(Array.isArray(w.results) ? w.results.length : 0) }
	];
}

export const TOP_PILLS = 15;

/** The manuscript's adverb pills and the comparison's, which stop at the manuscript's number. */
export function adverbPills<T>(mine: readonly T[] | undefined, theirs: readonly T[] | undefined) {
	const own = (mine ?? []).slice(0, TOP_PILLS);
	return { own, theirs: (Array.isArray(theirs) ? theirs : []).slice(0, own.length) };
}

export interface AdverbInstance extends Located {
	adverb: string;
	speech_verb: string;
	context: string;
	char_position: number;
	redundant: boolean;
}

export function filterAdverbs<T extends AdverbInstance>(
	instances: readonly T[],
	redundantOnly: boolean,
	adverb: string | null
): T[] {
	return instances.filter(
		(i) => (!redundantOnly || i.redundant) && (adverb === null || i.adverb.toLowerCase() === adverb)
	);
}

export interface MarkedPiece {
	text: string;
	className: string | null;
}

/** An adverb instance's context: the adverb marked, and for a redundant instance every whole-word
 *  occurrence of its speech verb too. */
export function adverbContext(instance: AdverbInstance): MarkedPiece[] {
	const verb = instance.redundant && instance.speech_verb ? instance.speech_verb : null;
	const words = verb ? [instance.adverb, verb] : [instance.adverb];
	const adverb = instance.adverb.toLowerCase();
	return contextSegments(instance.context, words).map((s) => ({
		text: s.text,
		className: !s.hit
			? null
			: s.text.toLowerCase() === adverb
				? 'adv-highlight'
				: 'adv-highlight-verb'
	}));
}

/** A context with `entry` marked "adv-highlight" (a multi-word entry across any white space). */
export function entryContext(context: string, entry: string): MarkedPiece[] {
	return contextSegments(context, [entry]).map((s) => ({
		text: s.text,
		className: s.hit ? 'adv-highlight' : null
	}));
}

export interface WeakMatch extends Located {
	word: string;
	matched_text: string;
	context: string;
	char_position: number;
}

export interface WeakResult {
	word: string;
	total_count: number;
	matches?: WeakMatch[];
}

/** The occurrences shown: the filtered entry's matches, or every entry's in result order. */
export function weakMatches(results: readonly WeakResult[], filter: string | null): WeakMatch[] {
	const chosen = filter === null ? results : results.filter((r) => r.word === filter);
	return chosen.flatMap((r) => r.matches ?? []);
}
