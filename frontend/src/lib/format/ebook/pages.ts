// Front and back matter pages as e-book fragments: the table of contents, the image page, and
// rich-text or plain pages.
import { getHTMLFromFragment } from '@tiptap/core';
import { imageSrcFor } from '$lib/api/urls';
import { pageDocFor, pageSchema } from '../page-editor';
import { parseMapSettings, parseTocSettings } from '../matter';
import { escapeAttr, escapeText, fontFamilyDecl } from './settings';

export interface EbookPageSource {
	id: number;
	page_role: string;
	title: string;
	content: string;
}

/** The table of contents: one link per chapter to its content document. */
export function tocHtml(pageContent: string, chapterTitles: string[]): string {
	if (chapterTitles.length === 0) {
		return '<p>No chapters</p>';
	}
	const s = parseTocSettings(pageContent.startsWith('{') ? pageContent : '');
	const v =
		s.vertical_align === 'center'
			? 'display: flex; flex-direction: column; justify-content: center; min-height: 80%;'
			: '';
	const px = Math.round(s.item_spacing_em * 16);
	const items = chapterTitles
		.map(
			(title, i) =>
				`<li style="margin-bottom: ${px}px;"><a href="chapter_${String(i).padStart(2, '0')}.xhtml">${escapeText(title)}</a></li>`
		)
		.join('');
	return (
		`<nav class="ebook-toc" style="${escapeAttr(v)}">` +
		`<h2 style="${escapeAttr(`text-align: center; ${fontFamilyDecl(s.title_font)}`)}">${escapeText(s.toc_title)}</h2>` +
		`<ol style="list-style: none; padding: 0;">${items}</ol></nav>`
	);
}

/** The image page: its stored image centred, the page title as the alternative text. */
export function imagePageHtml(page: EbookPageSource): string {
	let id: number | null;
	try {
		JSON.parse(page.content);
		id = parseMapSettings(page.content).image_id;
	} catch {
		id = null;
	}
	const url = imageSrcFor(id);
	if (!url) {
		return '<p>No image</p>';
	}
	return (
		'<div class="ebook-map" style="text-align: center;">' +
		`<img src="${escapeAttr(url)}" alt="${escapeAttr(page.title)}" style="max-width: 100%; height: auto;" /></div>`
	);
}

/** A rich-text page's HTML (page schema), or a plain page's paragraphs; empty when blank. */
export function pageToHtml(page: EbookPageSource): string {
	const content = page.content ?? '';
	if (content.trim() === '') {
		return '';
	}
	if (content.startsWith('{')) {
		try {
			const schema = pageSchema();
			const node = schema.nodeFromJSON(pageDocFor(content, schema));
			return getHTMLFromFragment(node.content, schema);
		} catch (err) {
			console.error('[format] pageToHtml failed for page', page.id, err);
			return '';
		}
	}
	return content
		.split('\n\n')
		.map((piece) => `<p style="text-indent:0;">${escapeText(piece.trim())}</p>`)
		.join('\n');
}

/** The inner HTML of a matter page by its type. */
export function pageInnerHtml(page: EbookPageSource, chapterTitles: string[]): string {
	if (page.page_role === 'toc') {
		return tocHtml(page.content ?? '', chapterTitles);
	}
	if (page.page_role === 'map') {
		return imagePageHtml(page);
	}
	return pageToHtml(page);
}
