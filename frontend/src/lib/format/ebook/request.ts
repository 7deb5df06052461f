// The e-book request: every chapter and matter page as an XHTML fragment, the style sheet and the
// book's metadata, ready for the back end to pack. The device preview and the export share it.
import * as api from '$lib/api';
import type { StoredBytes } from '$lib/editor/chapter-doc';
import { isIncluded, type Exclusion } from '../matter';
import { chapterToHtml } from './chapter';
import { buildEbookCss } from './css';
import { renderChapterHeadingHtml } from './heading';
import { pageInnerHtml } from './pages';
import { chapterNumbers, readEbookSettings, type EbookProfile } from './settings';
import { applySceneBreakImages, applySmallCaps, toXhtmlFragment } from './xhtml';

export interface EbookChapterSource {
	id: number;
	title: string;
	subtitle: string | null;
	content: StoredBytes | null;
	updated_at: string;
	exclude_from_numbering: boolean;
	use_title_as_number: boolean;
	chapter_image_id: number | null;
}

export interface EbookPageRow {
	id: number;
	page_role: string;
	title: string;
	content: string;
	position: string;
	ebook_metadata_tag?: string | null;
}

export interface EbookSource {
	profile: EbookProfile & { id: number };
	chapters: EbookChapterSource[];
	pages: EbookPageRow[];
	exclusions: readonly Exclusion[];
}

export interface EpubRequest {
	title: string;
	author: string;
	language: string;
	description: string;
	chapters: { title: string; subtitle: string; html: string }[];
	front_pages: { title: string; role: string; html: string; position: string }[];
	back_pages: { title: string; role: string; html: string; position: string }[];
	css: string;
	compression_level: string;
}

export interface BookMeta {
	title: string;
	author: string;
	language: string;
	description: string;
}

/** The request's content parts (everything but the metadata) from the page's lists. */
export function buildContent(
	source: EbookSource
): Pick<EpubRequest, 'chapters' | 'front_pages' | 'back_pages' | 'css'> {
	const s = readEbookSettings(source.profile);
	const numbers = chapterNumbers(source.chapters);
	const chapters = source.chapters.map((c, i) => {
		const heading = renderChapterHeadingHtml(c, numbers[i], s.chapterHeadings);
		const body = applySmallCaps(chapterToHtml(c), s.paragraph);
		return {
			title: c.title,
			subtitle: c.subtitle ?? '',
			html: toXhtmlFragment(applySceneBreakImages(heading + body, s.breaks))
		};
	});
	const titles = source.chapters.map((c) => c.title);
	const pagesAt = (position: string) =>
		source.pages
			.filter(
				(p) => p.position === position && isIncluded(p.id, source.profile.id, source.exclusions)
			)
			.map((p) => ({
				title: p.title,
				role: p.ebook_metadata_tag || p.page_role,
				html: toXhtmlFragment(
					applySceneBreakImages(
						`<div class="ebook-page">${pageInnerHtml(p, titles)}</div>`,
						s.breaks
					)
				),
				position: p.position
			}));
	return {
		chapters,
		front_pages: pagesAt('front'),
		back_pages: pagesAt('back'),
		css: buildEbookCss(s, { inline: false })
	};
}

async function setting(key: string): Promise<string> {
	const v = await api.getBookSetting(key);
	return typeof v === 'string' ? v : '';
}

/** The book's title and settings; the author falls back to "Unknown Author" for an export. */
export async function readBookMeta(forExport: boolean): Promise<BookMeta> {
	const [book, author, language, description] = await Promise.all([
		api.getActiveBook(),
		setting('author_name'),
		setting('language'),
		setting('description')
	]);
	return {
		title: book?.title || 'Untitled',
		author: author || (forExport ? 'Unknown Author' : ''),
		language: language.trim() || 'en',
		description: description.trim()
	};
}

export async function buildEpubRequest(
	source: EbookSource,
	variant: { forExport: boolean; level: string }
): Promise<EpubRequest> {
	const meta = await readBookMeta(variant.forExport);
	return { ...meta, ...buildContent(source), compression_level: variant.level };
}

/** The preview's EPUB bytes, or null when any step fails. */
export async function buildEpubForPreview(source: EbookSource): Promise<Uint8Array | null> {
	try {
		const t0 = performance.now();
		const request = await buildEpubRequest(source, { forExport: false, level: 'none' });
		const t1 = performance.now();
		const payload = JSON.stringify(request).length;
		const bytes = await api.exportEpub(request as unknown as Parameters<typeof api.exportEpub>[0]);
		const t2 = performance.now();
		console.info(
			`[ebook] timing: build ${Math.round(t1 - t0)}ms, export ${Math.round(t2 - t1)}ms; ` +
				`payload: ${payload} chars, ${request.chapters.length} chapters; EPUB ${bytes.length} bytes`
		);
		console.info(`[ebook] total buildEpubForPreview: ${Math.round(t2 - t0)}ms`);
		return bytes;
	} catch (err) {
		console.error('[format] buildEpubForPreview failed:', err);
		return null;
	}
}
