// The analysis panel's state while the editor page lives: the selected comparison work (restored
// from and stored in the project), the library list, each comparing tool's comparison data, the
// heat-map selection and the repetition tools' scans.
import {
	adverbAnalysis,
	debugDialogueSpans,
	findSimilarPhrases,
	getLibraryBook,
	getProjectSetting,
	listLibraryBooks,
	setProjectSetting,
	textSearch,
	weakWordAnalysis,
	wordFrequency
} from '$lib/api';
import {
	comparativeBookId,
	parseStoredAnalyses,
	storedAdverbs,
	storedFrequency,
	storedWeakWords
} from '$lib/library/stored-analyses';
import { fieldValue, type CountedWord } from '$lib/analysis/repetition';
import type { AdverbInstance, AdverbSummary, WeakResult, WeakSummary } from '$lib/analysis/style';

export const COMPARATIVE_KEY = 'comparative_book_id';

export interface LibraryEntry {
	id: string;
	title: string;
	author: string;
	origin: string;
	wordCount?: number;
	importedAt?: string;
}

export type ComparisonKey = 'frequency' | 'adverbs' | 'weakwords';

export interface Comparison {
	title: string;
	data: unknown;
}

const LOAD_FAILURES: Record<ComparisonKey, string> = {
	frequency: 'Failed to load frequency comparison:',
	adverbs: 'Failed to load adverb comparison:',
	weakwords: 'Failed to load weak words comparison:'
};

const READERS: Record<ComparisonKey, (stored: Record<string, unknown>) => unknown> = {
	frequency: storedFrequency,
	adverbs: storedAdverbs,
	weakwords: storedWeakWords
};

export interface WordChapterCount {
	chapter_id: number;
	chapter_title: string;
	count: number;
}

export interface WordCluster {
	chapter_id: number;
	chapter_title: string;
	count: number;
	window_words: number;
	context: string;
	char_start: number;
	char_end: number;
}

export interface ScannedWord extends CountedWord {
	chapters: WordChapterCount[];
	clusters: WordCluster[];
}

export interface Occurrence {
	chapter_id: number;
	chapter_title: string;
	char_position: number;
	context: string;
}

/** The Word Frequency tool: its fields, scan, filter, expanded word and its occurrences. */
export class FrequencyTool {
	minLength = $state<number | null>(4);
	minCount = $state<number | null>(3);
	results = $state.raw<ScannedWord[] | null>(null);
	scanning = $state(false);
	filter = $state('');
	compare = $state(true);
	sort = $state<'rank' | 'risers' | 'fallers'>('rank');
	expanded = $state<string | null>(null);
	occurrences = $state.raw<Occurrence[] | null>(null);
	index = $state(0);

	async scan(): Promise<void> {
		this.scanning = true;
		this.expanded = null;
		try {
			const list = await wordFrequency(fieldValue(this.minLength), fieldValue(this.minCount), null);
			this.results = list as unknown as ScannedWord[];
		} catch (err) {
			console.error('Word frequency failed:', err);
			this.results = [];
		} finally {
			this.scanning = false;
		}
	}

	/** Expands `word` (collapsing any other) or collapses it when it is the expanded one. */
	async toggle(word: string): Promise<void> {
		if (this.expanded === word) {
			this.expanded = null;
			return;
		}
		this.expanded = word;
		this.index = 0;
		this.occurrences = null;
		let found: Occurrence[];
		try {
			const response = await textSearch(word, false, true, false, false, true);
			const results = (response as { results?: unknown }).results;
			found = Array.isArray(results) ? (results as Occurrence[]) : [];
		} catch {
			found = [];
		}
		if (this.expanded === word) {
			this.occurrences = found;
		}
	}

	step(delta: number): void {
		const n = this.occurrences?.length ?? 0;
		this.index = Math.min(Math.max(0, this.index + delta), Math.max(0, n - 1));
	}
}

/** The Cluster Finder tool: its fields, scan, filter and expanded word. */
export class ClusterTool {
	minLength = $state<number | null>(4);
	minCount = $state<number | null>(3);
	window = $state<number | null>(100);
	results = $state.raw<ScannedWord[] | null>(null);
	scanning = $state(false);
	filter = $state('');
	expanded = $state<string | null>(null);

	async scan(): Promise<void> {
		this.scanning = true;
		this.expanded = null;
		try {
			const list = await wordFrequency(
				fieldValue(this.minLength),
				fieldValue(this.minCount),
				fieldValue(this.window)
			);
			this.results = list as unknown as ScannedWord[];
		} catch (err) {
			console.error('Cluster analysis failed:', err);
			this.results = [];
		} finally {
			this.scanning = false;
		}
	}

	toggle(word: string): void {
		this.expanded = this.expanded === word ? null : word;
	}
}

export interface SimilarOccurrence {
	chapter_id: number;
	chapter_title: string;
	sentence: string;
	char_position: number;
	similarity: number;
}

export interface SimilarGroup {
	avg_similarity: number;
	count: number;
	occurrences: SimilarOccurrence[];
}

/** The Similar Phrasing tool: its fields and scan. */
export class SimilarTool {
	minWords = $state<number | null>(5);
	minSimilarity = $state(0.6);
	results = $state.raw<SimilarGroup[] | null>(null);
	scanning = $state(false);

	async scan(): Promise<void> {
		this.scanning = true;
		try {
			const list = await findSimilarPhrases(
				fieldValue(this.minWords),
				fieldValue(this.minSimilarity)
			);
			this.results = list as unknown as SimilarGroup[];
		} catch (err) {
			console.error('Similar phrases failed:', err);
			this.results = [];
		} finally {
			this.scanning = false;
		}
	}
}

/** The Adverb Density tool: its scan and filters. */
export class AdverbTool {
	result = $state.raw<(AdverbSummary & { instances?: AdverbInstance[] }) | null>(null);
	scanning = $state(false);
	redundantOnly = $state(false);
	adverb = $state<string | null>(null);
	compare = $state(true);

	async scan(): Promise<void> {
		this.scanning = true;
		try {
			this.result = (await adverbAnalysis()) as typeof this.result;
		} catch (err) {
			console.error('Adverb analysis failed:', err);
			this.result = null;
		} finally {
			this.scanning = false;
		}
	}

	/** Logs how the dialogue finder sees the instance's place before the jump. */
	async inspect(instance: AdverbInstance): Promise<void> {
		console.info('[adverb-nav]', instance);
		try {
			console.info(
				'[dialogue-debug]',
				await debugDialogueSpans(instance.chapter_id, instance.char_position)
			);
		} catch (err) {
			console.error('[dialogue-debug] failed:', err);
		}
	}
}

/** The Weak Words tool: its scan and word filter. */
export class WeakWordTool {
	result = $state.raw<(WeakSummary & { results?: WeakResult[] }) | null>(null);
	scanning = $state(false);
	word = $state<string | null>(null);
	compare = $state(true);

	async scan(): Promise<void> {
		this.scanning = true;
		this.word = null;
		try {
			this.result = (await weakWordAnalysis()) as typeof this.result;
		} catch (err) {
			console.error('Weak word analysis failed:', err);
			this.result = null;
		} finally {
			this.scanning = false;
		}
	}
}

export class AnalysisPanelState {
	work = $state<string | null>(null);
	restored = $state(false);
	library = $state.raw<LibraryEntry[] | null>(null);
	libraryLoading = $state(false);
	comparisons = $state<Partial<Record<ComparisonKey, Comparison>>>({});
	heatmap = $state<number[]>([]);
	frequency = new FrequencyTool();
	clusters = new ClusterTool();
	similar = new SimilarTool();
	adverbs = new AdverbTool();
	weakwords = new WeakWordTool();
	/** The entity types whose names the repetition tools hide. */
	excluded = $state<string[]>(['character', 'place', 'thing', 'other']);

	#restoring: Promise<void> | null = null;
	// Not shown anywhere: a plain set.
	// eslint-disable-next-line svelte/prefer-svelte-reactivity
	#tried = new Set<ComparisonKey>();
	#generation = 0;

	/** Reads the stored comparison work once, then writes it back (digits become "seed:…"). */
	restore(): Promise<void> {
		this.#restoring ??= (async () => {
			try {
				this.work = comparativeBookId(await getProjectSetting(COMPARATIVE_KEY));
			} catch (err) {
				console.error('[comparative] failed to restore:', err);
			}
			this.restored = true;
			await this.#store();
		})();
		return this.#restoring;
	}

	async #store(): Promise<void> {
		if (!this.restored) {
			return;
		}
		try {
			await setProjectSetting(COMPARATIVE_KEY, this.work ?? '');
			console.info('[comparative] save ok');
		} catch (err) {
			console.error('[comparative] save failed:', err);
		}
	}

	/** Another comparison work (null: none): every tool's comparison is emptied and it is stored. */
	async choose(id: string | null): Promise<void> {
		this.work = id === '' ? null : id;
		this.comparisons = {};
		this.#tried.clear();
		this.#generation++;
		await this.#store();
	}

	/** Loads the library list the first time it is asked for. */
	async loadLibrary(): Promise<void> {
		if (this.library !== null || this.libraryLoading) {
			return;
		}
		this.libraryLoading = true;
		try {
			this.library = (await listLibraryBooks()) as unknown as LibraryEntry[];
		} catch (err) {
			console.error('Failed to load library:', err);
			this.library = [];
		} finally {
			this.libraryLoading = false;
		}
	}

	/** Loads a tool's comparison data from the selected work unless it was tried since the last
	 *  change of work; a member of the wrong shape gives no comparison. */
	async loadComparison(key: ComparisonKey): Promise<void> {
		if (this.work === null || this.#tried.has(key)) {
			return;
		}
		this.#tried.add(key);
		const generation = this.#generation;
		try {
			const book = (await getLibraryBook(this.work)) as {
				title?: string;
				analysesJson?: string;
			} | null;
			if (!book || generation !== this.#generation) {
				return;
			}
			const stored = parseStoredAnalyses(book.analysesJson);
			if (stored === null) {
				return;
			}
			const data = READERS[key](stored);
			if (data !== null) {
				this.comparisons = { ...this.comparisons, [key]: { title: book.title ?? '', data } };
			}
		} catch (err) {
			console.error(LOAD_FAILURES[key], err);
		}
	}

	toggleExcluded(kind: string, on: boolean): void {
		this.excluded = on
			? this.excluded.includes(kind)
				? this.excluded
				: [...this.excluded, kind]
			: this.excluded.filter((k) => k !== kind);
	}

	toggleHeatmap(id: number, on: boolean): void {
		this.heatmap = on
			? this.heatmap.includes(id)
				? this.heatmap
				: [...this.heatmap, id]
			: this.heatmap.filter((x) => x !== id);
	}
}
