import { describe, expect, it } from 'vitest';
import { renderChapterHeadingHtml } from './heading';
import { readEbookSettings } from './settings';

const headings = (stored: Record<string, unknown> = {}) =>
	readEbookSettings({ chapter_headings_json: JSON.stringify(stored) }).chapterHeadings;

const paragraphs = (html: string) => html.match(/<p style="[^"]*">[^<]*<\/p>/g) ?? [];

describe('the chapter heading', () => {
	it('stacks title and subtitle with the subtitle gap, and one paragraph without a subtitle', () => {
		const two = renderChapterHeadingHtml({ title: 'The Road', subtitle: 'North' }, 1, headings());
		expect(two.startsWith('<div class="ebook-chapter-heading" style="margin:2em 0 3em 0;">')).toBe(
			true
		);
		const ps = paragraphs(two);
		expect(ps).toHaveLength(2);
		expect(ps[1]).toMatch(/margin-top:0\.8em;">North<\/p>$/);
		expect(paragraphs(renderChapterHeadingHtml({ title: 'Alone' }, 1, headings()))).toHaveLength(1);
	});

	it('puts an unnumbered chapter title in the number paragraph only when titles are off', () => {
		const chapter = { title: 'Prologue', use_title_as_number: true };
		const off = headings({ number_enabled: true, title_enabled: false });
		expect(paragraphs(renderChapterHeadingHtml(chapter, null, off))).toEqual([
			expect.stringMatching(/text-transform:uppercase;font-weight:400;">Prologue<\/p>$/)
		]);
		const on = headings({ number_enabled: true });
		const html = renderChapterHeadingHtml(chapter, null, on);
		expect(paragraphs(html)).toHaveLength(1);
		expect(html).not.toContain('margin-top:1.5em');
	});

	it('places the heading image by position and clamps its width', () => {
		const base = { image_enabled: true, image_default_id: 7 };
		const between = renderChapterHeadingHtml(
			{ title: 'T' },
			1,
			headings({ ...base, image_position: 'between_title_subtitle', image_width_pct: 200 })
		);
		expect(between).toMatch(
			/>T<\/p><img src="[^"]*\/v1\/7" alt="" style="display:block;width:150%;/
		);
		const page = renderChapterHeadingHtml(
			{ title: 'T' },
			1,
			headings({ ...base, image_position: 'dedicated_page', image_width_pct: 200 })
		);
		expect(page.startsWith('<div class="ebook-dedicated-image-page"')).toBe(true);
		expect(page).toContain('style="width:100%;max-width:100%;max-height:100%;');
		// Enabled but without a stored position: no image.
		expect(renderChapterHeadingHtml({ title: 'T' }, 1, headings(base))).not.toContain('<img');
		// A chapter's own image wins when images are individual.
		const own = renderChapterHeadingHtml(
			{ title: 'T', chapter_image_id: 9 },
			1,
			headings({
				...base,
				image_individual: true,
				image_position: 'cover_heading',
				image_light_text: true
			})
		);
		expect(own).toContain("background:url('");
		expect(own).toContain('/v1/9');
		expect(own).toContain('color:#ffffff;');
	});

	it('escapes titles in text', () => {
		const html = renderChapterHeadingHtml({ title: 'Fish & "Chips" <b>' }, 1, headings());
		expect(html).toContain('>Fish &amp; "Chips" &lt;b&gt;</p>');
	});
});
