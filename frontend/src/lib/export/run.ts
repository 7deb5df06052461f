// The quick export of the active book's manuscript: the formats of the frame's export menu and the
// run that fetches the chapters, writes the chosen file and reports it in a toast.
import { getChapters } from '$lib/api';
import { dialog, fs, invoke } from '$lib/shell/bridge';
import { showToast } from '$lib/stores/toasts.svelte';
import { failureText } from '$lib/api/errors';
import { chapterHtml } from './chapter-html';
import { docxBytes } from './docx';
import { htmlDocument, textDocument, type ExportChapter } from './markup';

export type ExportFormat = 'docx' | 'pdf-a4' | 'pdf-book' | 'html' | 'txt';

export const EXPORT_FORMATS: readonly { id: ExportFormat; icon: string; label: string }[] = [
	{ id: 'docx', icon: 'bi-file-earmark-word', label: 'Word (.docx)' },
	{ id: 'pdf-a4', icon: 'bi-file-earmark-pdf', label: 'PDF — A4' },
	{ id: 'pdf-book', icon: 'bi-book', label: 'PDF — Book (5"×8")' },
	{ id: 'html', icon: 'bi-filetype-html', label: 'HTML (.html)' },
	{ id: 'txt', icon: 'bi-file-earmark-text', label: 'Plain Text (.txt)' }
];

function askPath(title: string, file: string, filter: string, extension: string) {
	return dialog.save({
		title,
		defaultPath: `${file}.${extension}`,
		filters: [{ name: filter, extensions: [extension] }]
	});
}

/** The text after the last "/" or "\". */
export function lastSegment(path: string): string {
	return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

const utf8 = (text: string) => new TextEncoder().encode(text);

/** The DOCX bytes, packed in a worker so the page keeps painting. */
function packDocx(chapters: readonly ExportChapter[], title: string): Promise<Uint8Array> {
	if (typeof Worker === 'undefined') {
		return docxBytes(chapters, title);
	}
	const worker = new Worker(new URL('./docx.worker.ts', import.meta.url), { type: 'module' });
	return new Promise<Uint8Array>((resolve, reject) => {
		worker.onmessage = (e: MessageEvent<{ bytes?: Uint8Array; error?: string }>) => {
			if (e.data.bytes) {
				resolve(e.data.bytes);
			} else {
				reject(e.data.error);
			}
		};
		worker.onerror = (e) => reject(e.message || 'the DOCX worker failed');
		worker.postMessage({ chapters, title });
	}).finally(() => worker.terminate());
}

export async function writeDocx(chapters: readonly ExportChapter[], title: string) {
	const bytes = await packDocx(chapters, title);
	const path = await askPath('Export as DOCX', title, 'Word Document', 'docx');
	if (path) {
		await fs.writeFile(path, bytes);
	}
	return path;
}

export async function writeText(chapters: readonly ExportChapter[], title: string) {
	const text = textDocument(chapters);
	const path = await askPath('Export as Text', title, 'Text File', 'txt');
	if (path) {
		await fs.writeFile(path, utf8(text));
	}
	return path;
}

export async function writeHtml(chapters: readonly ExportChapter[], title: string) {
	const text = htmlDocument(chapters, title);
	const path = await askPath('Export as HTML', title, 'HTML File', 'html');
	if (path) {
		await fs.writeFile(path, utf8(text));
	}
	return path;
}

async function exportPdf(title: string, format: 'a4' | 'book') {
	const name = format === 'book' ? 'Book 5×8' : 'A4';
	const path = await askPath(`Export as PDF (${name})`, title, 'PDF Document', 'pdf');
	if (path) {
		await invoke('export_pdf', { path, title, format });
	}
	return path;
}

/** Exports the active book in `format` under the export `title`; every outcome is reported. */
export async function runExport(format: ExportFormat, title: string): Promise<void> {
	try {
		const stored = await getChapters();
		let path: string | null;
		if (format === 'pdf-a4' || format === 'pdf-book') {
			path = await exportPdf(title, format === 'pdf-book' ? 'book' : 'a4');
		} else {
			const chapters: ExportChapter[] = [];
			let since = performance.now();
			for (const c of stored) {
				chapters.push({ title: c.title, html: chapterHtml(c.content) });
				// A pause for the page to paint after every 50 ms of converting.
				if (performance.now() - since > 50) {
					await new Promise((resolve) => setTimeout(resolve, 0));
					since = performance.now();
				}
			}
			const write = { docx: writeDocx, html: writeHtml, txt: writeText }[format];
			path = await write(chapters, title);
		}
		if (path) {
			showToast(`Exported to ${lastSegment(path)}`, 'success');
		}
	} catch (err) {
		console.error('Export failed:', err);
		showToast(`Export failed: ${failureText(err)}`, 'error');
	}
}
