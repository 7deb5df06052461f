import { beforeEach, describe, expect, it } from 'vitest';
import { fakeBridge } from '../../../test/fake-bridge';
import {
	buildContent,
	buildEpubRequest,
	type EbookChapterSource,
	type EbookPageRow
} from './request';
import { clearChapterCache } from './chapter';

const chapters: EbookChapterSource[] = Array.from({ length: 12 }, (_, i) => ({
	id: i + 1,
	title: `Part ${i + 1}`,
	subtitle: null,
	content: [],
	updated_at: 't',
	exclude_from_numbering: false,
	use_title_as_number: false,
	chapter_image_id: null
}));

const page = (id: number, extra: Partial<EbookPageRow>): EbookPageRow => ({
	id,
	page_role: 'free-form',
	title: `Page ${id}`,
	content: '',
	position: 'front',
	ebook_metadata_tag: '',
	...extra
});

const profile = { id: 5, chapter_headings_json: '', paragraph_json: '' };

beforeEach(() => {
	fakeBridge.reset();
	clearChapterCache();
});

describe('the e-book request', () => {
	it('links the table of contents to the chapter files and sends pages by role, without excluded ones', () => {
		const pages = [
			page(1, {
				page_role: 'free-form',
				ebook_metadata_tag: 'dedication',
				content: 'For A & B\n\nand "C"'
			}),
			page(2, { title: 'Left out' }),
			page(3, { page_role: 'toc', content: '{"toc_title":"Inside"}' }),
			page(4, { page_role: 'map', title: 'The "Map"', content: '{"image_id":3}', position: 'back' })
		];
		const content = buildContent({
			profile,
			chapters,
			pages,
			exclusions: [
				{ page_id: 2, profile_id: 5 },
				{ page_id: 3, profile_id: 6 }
			]
		});
		expect(content.front_pages.map((p) => [p.title, p.role])).toEqual([
			['Page 1', 'dedication'],
			['Page 3', 'toc']
		]);
		expect(content.front_pages[0].html).toBe(
			'<div class="ebook-page"><p style="text-indent:0;">For A &amp; B</p>\n<p style="text-indent:0;">and "C"</p></div>'
		);
		const toc = content.front_pages[1].html;
		expect(toc).toContain(
			'<li style="margin-bottom: 8px;"><a href="chapter_10.xhtml">Part 11</a></li>'
		);
		expect(toc).toContain('>Inside</h2>');
		// The image page's alternative text keeps its XHTML whole.
		expect(content.back_pages[0].html).toContain(
			'alt="The &quot;Map&quot;" style="max-width: 100%; height: auto;" />'
		);
		expect(content.chapters[10].html).toContain('>Part 11</p>');
		expect(content.css.startsWith('<style>')).toBe(false);
	});

	it('fills the metadata with the export and preview fallbacks', async () => {
		const settings: Record<string, string | null> = { language: '  ', description: ' About ' };
		fakeBridge.handler = (cmd, args) => {
			if (cmd === 'get_active_book') {
				return { id: 1, title: '' };
			}
			if (cmd === 'get_book_setting') {
				return settings[args.key as string] ?? null;
			}
			return null;
		};
		const source = { profile, chapters: [], pages: [], exclusions: [] };
		const exported = await buildEpubRequest(source, { forExport: true, level: 'compact' });
		expect([exported.title, exported.author, exported.language, exported.description]).toEqual([
			'Untitled',
			'Unknown Author',
			'en',
			'About'
		]);
		expect(exported.compression_level).toBe('compact');
		const preview = await buildEpubRequest(source, { forExport: false, level: 'none' });
		expect(preview.author).toBe('');
	});
});
