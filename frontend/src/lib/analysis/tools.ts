// The tools of the editor's analysis panel, in their four groups, and the tools that only open an
// analysis window.
import type { PanelGroup } from '$lib/controls/choice';
import type { WindowName } from '$lib/frame/windows';

export const DEFAULT_TOOL = 'frequency';

export const TOOL_GROUPS: PanelGroup[] = [
	{
		group: 'Repetition',
		items: [
			{ id: 'frequency', icon: 'bi-sort-numeric-down', label: 'Word Frequency' },
			{ id: 'clusters', icon: 'bi-arrow-repeat', label: 'Cluster Finder' },
			{ id: 'similar', icon: 'bi-copy', label: 'Similar Phrasing' }
		]
	},
	{
		group: 'Style',
		items: [
			{ id: 'adverbs', icon: 'bi-pencil', label: 'Adverb Density' },
			{ id: 'weakwords', icon: 'bi-eraser', label: 'Weak Words' },
			{ id: 'readability', icon: 'bi-mortarboard', label: 'Readability Score' },
			{ id: 'paragraphs', icon: 'bi-text-paragraph', label: 'Paragraph Length' },
			{ id: 'dialogue-detect', icon: 'bi-chat-quote', label: 'Dialogue Detection' }
		]
	},
	{
		group: 'Overview',
		items: [
			{ id: 'chapters', icon: 'bi-bar-chart', label: 'Chapter Analysis' },
			{ id: 'heatmap', icon: 'bi-grid-3x3-gap', label: 'Entity Heatmap' },
			{ id: 'pacing', icon: 'bi-activity', label: 'Pacing Analysis' }
		]
	},
	{
		group: 'Comparison',
		items: [{ id: 'comparative', icon: 'bi-bookshelf', label: 'Comparative Works' }]
	}
];

export interface Launcher {
	window: Exclude<WindowName, 'heatmap' | 'analyse' | 'import'>;
	icon: string;
	description: string;
	button: string;
	failure: string;
}

/** The four tools that are one button opening a window (the heat map has its own picker). */
export const LAUNCHERS: Record<string, Launcher> = {
	chapters: {
		window: 'chapters',
		icon: 'bi-bar-chart',
		description:
			'Opens a full-screen dashboard with word counts, dialogue vs narrative breakdown, sentence length analysis, vocabulary density, and a detailed chapter comparison table.',
		button: 'Open Chapter Analysis',
		failure: 'Failed to open chapter analysis:'
	},
	pacing: {
		window: 'pacing',
		icon: 'bi-activity',
		description:
			'Visualise the rhythm of your prose. Sentence length waveforms show where your writing builds tension, slows down, or flatlines.',
		button: 'Open Pacing Analysis',
		failure: 'Failed to open pacing analysis:'
	},
	readability: {
		window: 'readability',
		icon: 'bi-mortarboard',
		description:
			'Flesch-Kincaid grade level measures prose complexity based on sentence length and syllable count. Consistency across chapters matters more than any single number.',
		button: 'Open Readability Score',
		failure: 'Failed to open readability analysis:'
	},
	paragraphs: {
		window: 'paragraphs',
		icon: 'bi-text-paragraph',
		description:
			'Visualise the shape of your prose. Uniform paragraph lengths create monotony — a mix of short and long paragraphs creates visual rhythm on the page.',
		button: 'Open Paragraph Length',
		failure: 'Failed to open paragraph length analysis:'
	}
};

/** The selected tool when `id` names one, else the default. */
export function knownTool(id: string | null | undefined): string {
	return TOOL_GROUPS.some((g) => g.items.some((t) => t.id === id)) ? (id as string) : DEFAULT_TOOL;
}
