// What each analysis window asks the back end for when it opens (its analysis, then the comparison
// book's stored analysis), and the jump from a chart to a passage in the main window. The windows'
// pages only draw what these answer.
import {
	chapterAnalysis,
	generateHeatmap,
	getLibraryBook,
	getProjectSetting,
	pacingAnalysis,
	paragraphLengthAnalysis,
	readabilityAnalysis
} from '$lib/api';
import { emitTo, windows } from '$lib/shell/bridge';
import {
	storedChapters,
	storedPacing,
	storedParagraphs,
	storedReadability,
	type StoredParagraphs
} from '$lib/library/stored-analyses';
import type { ChapterStats } from './chapters';
import type { HeatmapData } from './heatmap';
import { comparisonStream, type PacingChapter } from './pacing';
import type { ParagraphChapter } from './paragraphs';
import {
	readabilityComparison,
	type ReadabilityAnalysis,
	type ReadabilityComparison
} from './readability';
import {
	loadComparison,
	navigateMain,
	runAnalysis,
	type Comparison,
	type NavigationTarget
} from './window-data';

const api = { getProjectSetting, getLibraryBook };

/** A window's analysis (null when it failed) and its comparison (null without one). */
export interface WindowData<T, C> {
	result: T | null;
	comparison: C | null;
}

export async function loadPacing(): Promise<WindowData<PacingChapter[], Comparison<number[]>>> {
	const result = (await runAnalysis(pacingAnalysis, 'Pacing analysis failed:')) as
		PacingChapter[] | null;
	const comparison = await loadComparison(api, (s) => {
		const stored = storedPacing(s);
		const stream = stored ? comparisonStream(stored) : [];
		return stream.length > 0 ? stream : null;
	});
	return { result, comparison };
}

export async function loadReadability(): Promise<
	WindowData<ReadabilityAnalysis, ReadabilityComparison>
> {
	const result = (await runAnalysis(
		readabilityAnalysis,
		'Readability analysis failed:',
		console.warn
	)) as ReadabilityAnalysis | null;
	const found = await loadComparison(
		api,
		storedReadability,
		'Failed to read comparative_book_id setting:'
	);
	return { result, comparison: found ? readabilityComparison(found, found.data) : null };
}

export type ParagraphComparisonChapter = StoredParagraphs['chapters'][number];

export async function loadParagraphs(): Promise<
	WindowData<ParagraphChapter[], Comparison<ParagraphComparisonChapter[]>>
> {
	const r = (await runAnalysis(paragraphLengthAnalysis, 'Paragraph length analysis failed:')) as {
		chapters?: ParagraphChapter[];
	} | null;
	const comparison = await loadComparison(
		api,
		(s) => storedParagraphs(s)?.chapters ?? null,
		'Failed to read comparative_book_id setting:'
	);
	return { result: Array.isArray(r?.chapters) ? r.chapters : null, comparison };
}

export async function loadChapters(): Promise<
	WindowData<ChapterStats[], Comparison<ChapterStats[]>>
> {
	const result = (await runAnalysis(chapterAnalysis, 'Chapter analysis failed:')) as
		ChapterStats[] | null;
	const comparison = await loadComparison(api, (s) => storedChapters(s) as ChapterStats[] | null);
	return { result, comparison };
}

/** The heatmap of the entities; null for none or a failed generation. */
export async function loadHeatmap(ids: number[]): Promise<HeatmapData | null> {
	if (ids.length === 0) {
		return null;
	}
	return (await runAnalysis(
		() => generateHeatmap(ids),
		'Heatmap generation failed:'
	)) as HeatmapData | null;
}

/** Sends the main window's editor to the passage and minimises this window. */
export async function goToPassage(target: NavigationTarget): Promise<boolean> {
	return navigateMain({ emitTo, minimize: () => windows.minimize() }, target);
}
