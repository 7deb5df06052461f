// The "Export EPUB" action: build the request, have the back end pack it, check the result, and
// offer it for saving (also when the check found errors, which the author is told about).
import * as api from '$lib/api';
import { failureText } from '$lib/api/errors';
import { dialog, fs } from '$lib/shell/bridge';
import { showToast } from '$lib/stores/toasts.svelte';
import { fileNameOf } from '../preview';
import { buildEpubRequest, type EbookSource, type EpubRequest } from './request';

export interface ExportState {
	exporting: boolean;
	exportError: string | null;
}

interface Issue {
	level: string;
	code: string;
	message: string;
}

const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? 's' : ''}`;

/** The panel's line for validation errors: the first three, and how many more. */
export function validationFailureText(errors: Issue[]): string {
	const n = errors.length;
	const list = errors
		.slice(0, 3)
		.map((e) => `${e.code}: ${e.message}`)
		.join(' | ');
	return `Validation failed (${plural(n, 'error')}): ${list}${n > 3 ? ` (+${n - 3} more)` : ''}`;
}

export async function exportEbook(
	state: ExportState,
	source: () => Promise<EbookSource>,
	level: string
): Promise<void> {
	if (state.exporting) {
		return;
	}
	state.exporting = true;
	state.exportError = null;
	try {
		const request: EpubRequest = await buildEpubRequest(await source(), { forExport: true, level });
		const bytes = await api.exportEpub(request as unknown as Parameters<typeof api.exportEpub>[0]);
		const issues = (await api.validateEpubBytes(bytes)) as unknown as Issue[];
		const errors = issues.filter((i) => i.level === 'error');
		const warnings = issues.filter((i) => i.level === 'warning');
		if (errors.length > 0) {
			console.error('[format] EPUB validation errors:', errors);
			state.exportError = validationFailureText(errors);
			showToast(
				`EPUB validation failed — ${plural(errors.length, 'error')}. See console for details.`,
				'error'
			);
		} else if (warnings.length > 0) {
			console.warn('[format] EPUB validation warnings:', warnings);
			showToast(`EPUB exported with ${plural(warnings.length, 'warning')}`, 'info');
		}
		const path = await dialog.save({
			title: 'Save EPUB',
			defaultPath: `${request.title}.epub`,
			filters: [{ name: 'EPUB', extensions: ['epub'] }]
		});
		if (path) {
			await fs.writeFile(path, bytes);
			if (errors.length > 0) {
				showToast(`EPUB saved (with errors) to ${fileNameOf(path)}`, 'error');
			} else {
				showToast(`EPUB exported to ${fileNameOf(path)}`, 'success');
			}
		}
	} catch (err) {
		console.error('[format] epub export failed:', err);
		state.exportError = failureText(err);
		showToast(`EPUB export failed: ${state.exportError}`, 'error');
	} finally {
		state.exporting = false;
	}
}

/** The page's current book content for an e-book build of `profile`. */
export async function loadEbookSource(profile: EbookSource['profile']): Promise<EbookSource> {
	const [chapters, pages, exclusions] = await Promise.all([
		api.getChapters(),
		api.getFormatPages(),
		api.listPageExclusions()
	]);
	return {
		profile,
		chapters: chapters as unknown as EbookSource['chapters'],
		pages: pages as unknown as EbookSource['pages'],
		exclusions: exclusions as unknown as EbookSource['exclusions']
	};
}
