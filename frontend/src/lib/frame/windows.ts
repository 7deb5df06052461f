// The windows a page may open besides the main window: each shows one route, under a label made of
// a fixed prefix and the time of opening in milliseconds, so every opening is a new window.
import { openWindow, windows } from '$lib/shell/bridge';

export interface WindowKind {
	prefix: string;
	route: string;
	title: string;
	width: number;
	height: number;
}

export const WINDOWS = {
	chapters: {
		prefix: 'chapters',
		route: '/chapters',
		title: 'Chapter Analysis',
		width: 1200,
		height: 800
	},
	pacing: {
		prefix: 'pacing',
		route: '/pacing',
		title: 'Pacing Analysis',
		width: 1200,
		height: 800
	},
	readability: {
		prefix: 'readability',
		route: '/readability',
		title: 'Readability Score',
		width: 1200,
		height: 800
	},
	paragraphs: {
		prefix: 'paragraphs',
		route: '/paragraphs',
		title: 'Paragraph Length',
		width: 1200,
		height: 800
	},
	heatmap: {
		prefix: 'heatmap',
		route: '/heatmap',
		title: 'Entity Heatmap',
		width: 1200,
		height: 700
	},
	analyse: { prefix: 'analyse', route: '/analyse', title: 'Analyse — ', width: 1100, height: 800 },
	import: {
		prefix: 'import',
		route: '/import',
		title: 'Import manuscript',
		width: 1100,
		height: 800
	}
} as const satisfies Record<string, WindowKind>;

export type WindowName = keyof typeof WINDOWS;

/** Label, address and title of a new window of `kind`; `query` is appended as given. */
export function windowSpec(kind: WindowName, query = '', titleSuffix = '', now = Date.now()) {
	const w: WindowKind = WINDOWS[kind];
	return {
		label: `${w.prefix}-${now}`,
		url: `${w.route}${query}`,
		title: `${w.title}${titleSuffix}`,
		width: w.width,
		height: w.height
	};
}

/** Opens the analysis windows and the like. `query` starts with "?" when given. */
export async function openAppWindow(kind: WindowName, query = '', titleSuffix = ''): Promise<void> {
	const { label, ...options } = windowSpec(kind, query, titleSuffix);
	await openWindow(label, { ...options, resizable: true });
}

/** "/heatmap?entities=1,2" */
export const heatmapQuery = (entityIds: readonly number[]) => `?entities=${entityIds.join(',')}`;
/** "/analyse?filepath=…&target=user" with the path percent-encoded. */
export const analyseQuery = (filepath: string) =>
	`?filepath=${encodeURIComponent(filepath)}&target=user`;
/** "/import?path=…" with the path percent-encoded. */
export const importQuery = (path: string) => `?path=${encodeURIComponent(path)}`;

/** The windows that show the open project's analyses: they read whatever project is open. */
export const PROJECT_WINDOWS: readonly WindowName[] = [
	'chapters',
	'pacing',
	'readability',
	'paragraphs',
	'heatmap'
];

/** True for the label of a window that shows the open project's data. */
export function isProjectWindow(label: string): boolean {
	return PROJECT_WINDOWS.some((kind) => label.startsWith(`${WINDOWS[kind].prefix}-`));
}

/**
 * Closes the analysis windows before the back end's project changes, so that none of them reads
 * the next project under the title of the last. A failure is logged; it holds nothing up.
 */
export async function closeProjectWindows(
	ops: Pick<typeof windows, 'labels' | 'close'> = windows
): Promise<void> {
	try {
		const labels = (await ops.labels()).filter(isProjectWindow);
		await Promise.all(
			labels.map((l) =>
				ops.close(l).catch((err) => console.warn(`[windows] closing ${l} failed:`, err))
			)
		);
	} catch (err) {
		console.warn('[windows] listing the windows failed:', err);
	}
}
