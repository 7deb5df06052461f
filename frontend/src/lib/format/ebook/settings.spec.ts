import { describe, expect, it } from 'vitest';
import {
	chapterNumbers,
	escapeAttr,
	fontFamilyDecl,
	numberLabel,
	readEbookSettings
} from './settings';

describe('the e-book settings', () => {
	it('overlay the builder defaults with stored keys, null included, and read typography by fallback', () => {
		const s = readEbookSettings({
			font_body: '',
			font_size_pt: 12,
			line_spacing: 0,
			typography_json: '{"font":"Palatino","size_pt":0}',
			chapter_headings_json: '{"title_size_pt":null}',
			headings_json: 'not json',
			breaks_json: ''
		});
		expect([s.bodyFont, s.fontSizePt, s.lineSpacing]).toEqual(['Palatino', 12, 1.4]);
		expect(s.chapterHeadings.title_size_pt).toBeNull();
		expect(s.chapterHeadings.subtitle_style).toBe('italic');
		// No heading image unless the profile asks for one.
		expect(s.chapterHeadings.image_position).toBeUndefined();
		expect([s.headings.h3_space_above_em, s.headings.h4_space_below_em]).toEqual([1.2, 0.4]);
		expect(s.breaks.style).toBe('dinkus');
	});

	it('label chapter numbers by format', () => {
		const cases: [string, number, string][] = [
			['chapter_word', 21, 'Chapter Twenty-one'],
			['word', 105, 'One Hundred Five'],
			['word', 342, 'Three Hundred Forty-two'],
			['word', 40, 'Forty'],
			['word', 1000, '1000'],
			['roman', 14, 'XIV'],
			['chapter_roman', 1994, 'Chapter MCMXCIV'],
			['numeric', 7, '7'],
			['none', 7, ''],
			['something', 3, 'Chapter 3']
		];
		for (const [format, n, label] of cases) {
			expect(numberLabel(format, n), `${format} ${n}`).toBe(label);
		}
	});

	it('number only the chapters not excluded, without gaps', () => {
		expect(
			chapterNumbers([{}, { exclude_from_numbering: true }, { exclude_from_numbering: false }, {}])
		).toEqual([1, null, 2, 3]);
	});

	it('clean font families and escape attribute quotes', () => {
		expect(fontFamilyDecl(` Bad"fo'nt;\\ `)).toBe("font-family:'Badfont',serif;");
		expect(fontFamilyDecl(`'";`)).toBe('');
		expect(escapeAttr('A "b" & <c>')).toBe('A &quot;b&quot; &amp; &lt;c&gt;');
	});
});
