// The stored analyses of a comparative library book: the one JSON text that the analyse window and
// the seed generator write into a book, and that the analysis panel and windows read back to draw the
// comparison beside the manuscript's own figures. Writing keeps only the figures the readers use, in
// a fixed key order, so a stored book carries no sentence of the original text: texts, previews,
// contexts, instances and matches are dropped; chapter titles stay. A result of an unexpected shape is
// kept whole rather than guessed at. Reading checks each key's shape and ignores a key that fails it.
//
// Plain TypeScript without imports: the seed generator (Node) loads this file as it stands.

/** One analysis the library stores: its key in the stored object, the window's label, the command and its arguments. */
export interface AnalysisStep {
	key: StepKey;
	label: string;
	command: string;
	args: Record<string, unknown>;
}

export type StepKey =
	'chapter' | 'pacing' | 'readability' | 'paragraphs' | 'adverbs' | 'weakwords' | 'frequency';

/** The fewest times a word is seen for the stored word frequency list to keep it. */
export const STORED_FREQUENCY_MIN_COUNT = 5;

/** The seven analyses in the order they run and are stored. */
export const ANALYSIS_STEPS: readonly AnalysisStep[] = [
	{ key: 'chapter', label: 'Chapter analysis', command: 'chapter_analysis', args: {} },
	{ key: 'pacing', label: 'Pacing (sentence length)', command: 'pacing_analysis', args: {} },
	{
		key: 'readability',
		label: 'Readability (FK grade)',
		command: 'readability_analysis',
		args: {}
	},
	{ key: 'paragraphs', label: 'Paragraph length', command: 'paragraph_length_analysis', args: {} },
	{ key: 'adverbs', label: 'Adverbs in dialogue', command: 'adverb_analysis', args: {} },
	{ key: 'weakwords', label: 'Weak words', command: 'weak_word_analysis', args: {} },
	{
		key: 'frequency',
		label: 'Word frequency',
		command: 'word_frequency',
		args: { minLength: 1, minCount: STORED_FREQUENCY_MIN_COUNT, windowSize: null }
	}
];

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
	return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// A copy of the named keys that the object holds, in the order named.
function pick(value: unknown, keys: readonly string[]): unknown {
	if (!isObject(value)) {
		return value;
	}
	const out: Json = {};
	for (const key of keys) {
		if (key in value) {
			out[key] = value[key];
		}
	}
	return out;
}

const PACING_KEYS = ['chapter_id', 'chapter_title', 'sentence_lengths'];
const READABILITY_CHAPTER_KEYS = [
	'chapter_id',
	'chapter_title',
	'grade_level',
	'total_words',
	'total_sentences',
	'total_syllables',
	'avg_words_per_sentence'
];
const PARAGRAPH_CHAPTER_KEYS = [
	'chapter_id',
	'chapter_title',
	'total_paragraphs',
	'avg_length',
	'variation_pct',
	'paragraphs'
];
const ADVERB_KEYS = [
	'total_dialogue_spans',
	'attributions_with_adverbs',
	'total_instances',
	'redundant_count',
	'top_adverbs'
];
const WEAK_WORD_KEYS = ['total_manuscript_words', 'total_weak_matches', 'results'];
const WORD_KEYS = ['word', 'total_count'];

// The object with its `chapters` list replaced in place, or null when it has no such list.
function withChapters(value: unknown, chapter: (c: unknown) => unknown): Json | null {
	if (!isObject(value) || !Array.isArray(value.chapters)) {
		return null;
	}
	const out: Json = {};
	for (const [key, inner] of Object.entries(value)) {
		out[key] = key === 'chapters' ? (inner as unknown[]).map(chapter) : inner;
	}
	return out;
}

function trimParagraphs(value: unknown): unknown {
	const chapters = isObject(value) && Array.isArray(value.chapters) ? value.chapters : null;
	// Every chapter's paragraphs must be a list too; one that is not leaves the whole result as it came.
	if (
		chapters === null ||
		chapters.some((c) => isObject(c) && 'paragraphs' in c && !Array.isArray(c.paragraphs))
	) {
		return value;
	}
	return withChapters(value, (chapter) => {
		const out = pick(chapter, PARAGRAPH_CHAPTER_KEYS);
		if (isObject(out) && Array.isArray(out.paragraphs)) {
			out.paragraphs = out.paragraphs.map((p) => pick(p, ['word_count']));
		}
		return out;
	});
}

/** The stored copy of one analysis result: the listed keys in their order, or the result untrimmed
 *  when it does not have the expected shape. */
export function trimResult(key: StepKey, value: unknown): unknown {
	switch (key) {
		case 'chapter':
			return value;
		case 'pacing':
			return Array.isArray(value) ? value.map((c) => pick(c, PACING_KEYS)) : value;
		case 'readability':
			return withChapters(value, (c) => pick(c, READABILITY_CHAPTER_KEYS)) ?? value;
		case 'paragraphs':
			return trimParagraphs(value);
		case 'adverbs':
			return isObject(value) ? pick(value, ADVERB_KEYS) : value;
		case 'weakwords': {
			if (!isObject(value) || ('results' in value && !Array.isArray(value.results))) {
				return value;
			}
			const out = pick(value, WEAK_WORD_KEYS) as Json;
			if (Array.isArray(out.results)) {
				out.results = out.results.map((r) => pick(r, WORD_KEYS));
			}
			return out;
		}
		case 'frequency':
			return Array.isArray(value) ? value.map((w) => pick(w, WORD_KEYS)) : value;
	}
}

/** What a failed analysis stores in place of its result. */
export function failedStep(text: string): { error: string } {
	return { error: text };
}

/** The stored analyses as compact JSON, the keys in step order (keys not in `results` are left out). */
export function storedAnalysesJson(results: Partial<Record<StepKey, unknown>>): string {
	const ordered: Json = {};
	for (const step of ANALYSIS_STEPS) {
		if (step.key in results) {
			ordered[step.key] = results[step.key];
		}
	}
	return JSON.stringify(ordered);
}

/** The book's word count: the sum of the chapter word counts (a missing count is 0), unless the
 *  chapter analysis is a list whose total_words add up to more. */
export function bookWordCount(chapterCounts: unknown, chapter: unknown): number {
	let count = 0;
	if (Array.isArray(chapterCounts)) {
		for (const pair of chapterCounts) {
			const n = Array.isArray(pair) ? pair[1] : undefined;
			count += typeof n === 'number' ? n : 0;
		}
	}
	if (Array.isArray(chapter)) {
		const sum = chapter.reduce<number>((total, c) => {
			const n = isObject(c) ? c.total_words : undefined;
			return total + (typeof n === 'number' ? n : 0);
		}, 0);
		if (sum > count) {
			count = sum;
		}
	}
	return count;
}

// ---------------------------------------------------------------- reading

export interface StoredChapter {
	chapter_id: number;
	chapter_title: string;
	total_words: number;
	dialogue_words: number;
	narrative_words: number;
	sentence_count: number;
	paragraph_count: number;
	avg_sentence_length: number;
	avg_paragraph_length: number;
	longest_sentence: number;
	shortest_sentence: number;
	unique_words: number;
	vocabulary_density: number;
}

export interface StoredPacingChapter {
	chapter_id: number;
	chapter_title: string;
	sentence_lengths: number[];
}

export interface StoredReadability {
	manuscript_grade: number;
	manuscript_words: number;
	manuscript_sentences: number;
	manuscript_syllables: number;
	chapters: {
		chapter_id: number;
		chapter_title: string;
		grade_level: number;
		total_words: number;
		total_sentences: number;
		total_syllables: number;
		avg_words_per_sentence: number;
	}[];
}

export interface StoredParagraphs {
	chapters: {
		chapter_id: number;
		chapter_title: string;
		total_paragraphs: number;
		avg_length: number;
		variation_pct: number;
		paragraphs: { word_count: number }[];
	}[];
}

export interface StoredWord {
	word: string;
	total_count: number;
}

/** The stored analyses of a book as an object: an absent or empty text is "{}"; text that is not a
 *  JSON object gives null (no comparison at all). */
export function parseStoredAnalyses(text: string | null | undefined): Json | null {
	if (text === null || text === undefined || text === '') {
		return {};
	}
	try {
		const value: unknown = JSON.parse(text);
		return isObject(value) ? value : null;
	} catch {
		return null;
	}
}

function listAt<T>(stored: Json | null, key: StepKey): T[] | null {
	const value = stored?.[key];
	return Array.isArray(value) ? (value as T[]) : null;
}

function chaptersAt<T>(stored: Json | null, key: StepKey): T | null {
	const value = stored?.[key];
	return isObject(value) && Array.isArray(value.chapters) ? (value as T) : null;
}

function presentAt(stored: Json | null, key: StepKey): unknown {
	const value = stored?.[key];
	return value === undefined || value === null ? null : value;
}

/** The comparison book's chapter analysis, or null when it has none of the expected shape. */
export const storedChapters = (stored: Json | null) => listAt<StoredChapter>(stored, 'chapter');
export const storedPacing = (stored: Json | null) => listAt<StoredPacingChapter>(stored, 'pacing');
export const storedFrequency = (stored: Json | null) => listAt<StoredWord>(stored, 'frequency');
export const storedReadability = (stored: Json | null) =>
	chaptersAt<StoredReadability>(stored, 'readability');
export const storedParagraphs = (stored: Json | null) =>
	chaptersAt<StoredParagraphs>(stored, 'paragraphs');
/** The adverb and weak-word comparisons take any value that is present and not null. */
export const storedAdverbs = (stored: Json | null) => presentAt(stored, 'adverbs');
export const storedWeakWords = (stored: Json | null) => presentAt(stored, 'weakwords');

/** The library id a project's `comparative_book_id` setting names, or null for none: digits alone
 *  name a seed book, any other text is the id itself. */
export function comparativeBookId(setting: unknown): string | null {
	if (typeof setting !== 'string' || setting === '') {
		return null;
	}
	return /^[0-9]+$/.test(setting) ? `seed:${setting}` : setting;
}
