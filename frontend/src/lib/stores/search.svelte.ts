// The search panel's state while it is shown: each tool's query, mode and last results, and the
// Find & Replace review. A failed search reaches the author as an empty result; its error goes to
// the console only. The panel never edits a document: jumps and replacements go through the
// editor page's callbacks.
import { SvelteSet } from 'svelte/reactivity';
import { dialogueSearch, relationshipSearch, textSearch } from '$lib/api';
import type { DialogueResult, RelationshipResult, TextSearchResponse } from '$lib/api/records';
import { modeFlags, type SearchMode } from '$lib/search/modes';
import {
	afterReplace,
	afterSkip,
	currentMatch,
	replaceAll,
	startReview,
	type ReviewMatch,
	type ReviewState
} from '$lib/search/review';

export interface MatchOptions {
	caseSensitive?: boolean;
	wholeWord?: boolean;
}

export interface SearchHost {
	ongotochapter: (
		chapterId: number,
		searchText: string,
		hint: number,
		options?: MatchOptions
	) => void;
	onreplace: (
		chapterId: number,
		matchedText: string,
		position: number,
		replacement: string,
		options: MatchOptions
	) => Promise<boolean>;
}

export type RelationshipType = 'near' | 'without';

class TextTool {
	query = $state('');
	mode = $state<SearchMode>('normal');
	response = $state.raw<TextSearchResponse | null>(null);
	searching = $state(false);

	async run(): Promise<void> {
		if (this.query.trim() === '' || this.searching) {
			return;
		}
		const f = modeFlags(this.mode);
		this.searching = true;
		try {
			this.response = await textSearch(
				this.query,
				f.caseSensitive,
				f.wholeWord,
				f.useRegex,
				f.fuzzy
			);
			// The benchmark times the drawing of the results from here.
			performance.mark('tlw-text-search-answer');
		} catch (err) {
			console.error('Text search failed:', err);
			this.response = { total_matches: 0, results: [] };
		} finally {
			this.searching = false;
		}
	}
}

class DialogueTool {
	query = $state('');
	mode = $state<SearchMode>('normal');
	results = $state.raw<DialogueResult[] | null>(null);
	searching = $state(false);

	async run(): Promise<void> {
		if (this.query.trim() === '' || this.searching) {
			return;
		}
		const f = modeFlags(this.mode);
		this.searching = true;
		try {
			this.results = await dialogueSearch(
				this.query,
				f.caseSensitive,
				f.wholeWord,
				f.useRegex,
				f.fuzzy
			);
		} catch (err) {
			console.error('Dialogue search failed:', err);
			this.results = [];
		} finally {
			this.searching = false;
		}
	}
}

class RelationshipTool {
	entityA = $state<number | null>(null);
	entityB = $state<number | null>(null);
	type = $state<RelationshipType>('near');
	maxDistance = $state(1000);
	results = $state.raw<RelationshipResult[]>([]);
	searching = $state(false);
	searched = $state(false);
	/** Results whose middle is shown: chapter id, "-", index within the chapter. */
	readonly expanded = new SvelteSet<string>();

	get ready(): boolean {
		return this.entityA !== null && this.entityB !== null && !this.searching;
	}

	async run(): Promise<void> {
		const a = this.entityA;
		const b = this.entityB;
		if (a === null || b === null || this.searching) {
			return;
		}
		this.searched = true;
		this.searching = true;
		try {
			this.results = await relationshipSearch(a, b, this.type, Number(this.maxDistance));
		} catch (err) {
			console.error('Relationship search failed:', err);
			this.results = [];
		} finally {
			this.expanded.clear();
			this.searching = false;
		}
	}

	toggle(key: string): void {
		if (!this.expanded.delete(key)) {
			this.expanded.add(key);
		}
	}
}

class ReplaceTool {
	find = $state('');
	replacement = $state('');
	mode = $state<SearchMode>('normal');
	/** The last review; its list is empty after a search that found nothing. */
	review = $state.raw<ReviewState | null>(null);
	searching = $state(false);
	busy = $state(false);
	confirming = $state(false);

	constructor(private readonly host: SearchHost) {}

	/** A review with a match left to decide on. */
	get reviewing(): boolean {
		return this.review !== null && !this.review.done;
	}

	get current(): ReviewMatch | null {
		return this.review ? currentMatch(this.review) : null;
	}

	private get options(): MatchOptions {
		const f = modeFlags(this.mode);
		return { caseSensitive: f.caseSensitive, wholeWord: f.wholeWord };
	}

	private jump(): void {
		const m = this.current;
		if (m) {
			this.host.ongotochapter(m.chapter_id, m.matched_text, m.char_position, this.options);
		}
	}

	private replaceOne(m: ReviewMatch): Promise<boolean> {
		return this.host.onreplace(
			m.chapter_id,
			m.matched_text,
			m.char_position,
			this.replacement,
			this.options
		);
	}

	async start(): Promise<void> {
		if (this.find.trim() === '' || this.searching) {
			return;
		}
		const f = modeFlags(this.mode);
		this.confirming = false;
		this.review = null;
		this.searching = true;
		let matches: ReviewMatch[];
		try {
			matches = (await textSearch(this.find, f.caseSensitive, f.wholeWord, false, false, false))
				.results;
			performance.mark('tlw-find-matches-answer');
		} catch (err) {
			console.error('Find & Replace search failed:', err);
			matches = [];
		} finally {
			this.searching = false;
		}
		this.review = startReview(matches);
		this.jump();
	}

	stop(): void {
		this.review = null;
		this.confirming = false;
	}

	async replace(): Promise<void> {
		const m = this.current;
		if (this.busy || !m || !this.review) {
			return;
		}
		this.busy = true;
		try {
			const ok = await this.replaceOne(m);
			this.review = ok ? afterReplace(this.review, this.replacement) : afterSkip(this.review);
			this.jump();
		} catch (err) {
			console.error('Replace failed:', err);
		} finally {
			this.busy = false;
		}
	}

	skip(): void {
		if (this.busy || !this.review || !this.current) {
			return;
		}
		this.review = afterSkip(this.review);
		this.jump();
	}

	async replaceAllRemaining(): Promise<void> {
		this.confirming = false;
		if (this.busy || !this.review) {
			return;
		}
		this.busy = true;
		try {
			const out = await replaceAll(this.review, (m) => this.replaceOne(m), this.replacement);
			this.review = out.state;
			if (out.error !== undefined) {
				console.error('Replace all remaining failed:', out.error);
			}
			this.jump();
		} finally {
			this.busy = false;
		}
	}
}

export class SearchPanelState {
	readonly text = new TextTool();
	readonly dialogue = new DialogueTool();
	readonly relationship = new RelationshipTool();
	readonly replace: ReplaceTool;

	constructor(host: SearchHost) {
		this.replace = new ReplaceTool(host);
	}
}
