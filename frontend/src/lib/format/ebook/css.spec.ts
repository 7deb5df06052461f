import { describe, expect, it } from 'vitest';
import { buildEbookCss } from './css';
import { readEbookSettings } from './settings';

const css = (stored: { paragraph?: object; headings?: object; breaks?: object } = {}) =>
	buildEbookCss(
		readEbookSettings({
			paragraph_json: JSON.stringify(stored.paragraph ?? {}),
			headings_json: JSON.stringify(stored.headings ?? {}),
			breaks_json: JSON.stringify(stored.breaks ?? {})
		}),
		{ inline: false }
	);

const rule = (sheet: string, selector: string) =>
	sheet.split('\n').find((line) => line.startsWith(`${selector} {`)) ?? '';

describe('the e-book style sheet', () => {
	it('with the defaults: Georgia 11pt, indented paragraphs, heading levels, dinkus breaks', () => {
		const sheet = css();
		expect(rule(sheet, '.ebook-body')).toContain(
			'font-family: "Georgia", serif; font-size: 11pt; line-height: 1.4;'
		);
		expect(rule(sheet, '.ebook-body')).toContain('widows: 2; orphans: 2;');
		expect(rule(sheet, '.ebook-body p')).toContain('margin: 0 0 0; text-indent: 1.5em;');
		expect(sheet).not.toMatch(/first-letter|first-line|sc-lead|<style>|ebook-chapter-break/);
		expect(rule(sheet, '.ebook-body h2')).toMatch(/font-size: 16pt;.*font-weight: 700;/);
		expect(rule(sheet, '.ebook-body h3')).toMatch(
			/margin: 1\.2em 0 0\.6em 0;.*font-size: 13pt;.*font-weight: 700;/
		);
		expect(rule(sheet, '.ebook-body h4')).toMatch(/font-size: 11pt;.*font-style: italic;/);
		expect(rule(sheet, '.ebook-body hr::after')).toContain('content: "* * *";');
	});

	it('writes paragraph styles, drop caps and small caps by their settings', () => {
		expect(rule(css({ paragraph: { paragraph_style: 'both' } }), '.ebook-body p')).toContain(
			'margin: 0 0 0.5em; text-indent: 1.5em;'
		);
		expect(
			rule(css({ paragraph: { paragraph_style: 'spaced', spacing_em: 1.25 } }), '.ebook-body p')
		).toContain('margin: 0 0 1.25em; text-indent: 0;');

		const drops = css({
			paragraph: { drop_cap_enabled: true, apply_when: 'breaks', drop_cap_lines: 3 }
		});
		expect(drops).toContain('.ebook-body hr + p::first-letter { float: left; font-size: 3.6em;');
		expect(drops).not.toContain('.ebook-chapter-heading + p::first-letter');
		expect(drops).toContain('.ebook-body .ebook-page hr + p::first-letter { float: none;');

		const line = css({ paragraph: { small_caps_enabled: true, small_caps_words: -1 } });
		expect(line).toContain(
			'.ebook-body .ebook-chapter-heading + p::first-line { font-variant: small-caps; }'
		);
		expect(line).not.toContain('.sc-lead');
		const words = css({ paragraph: { small_caps_enabled: true, small_caps_words: 5 } });
		expect(words).toContain('.ebook-body .sc-lead { font-variant: small-caps;');
		expect(words).not.toContain('::first-line');
	});

	it('hides a disabled level yet names it in the no-indent rule', () => {
		const sheet = css({ headings: { h3_enabled: false } });
		expect(sheet.split('\n').filter((l) => l.startsWith('.ebook-body h3 {'))).toEqual([
			'.ebook-body h3 { display: none; }'
		]);
		expect(sheet).toContain(
			'.ebook-body h2 + p, .ebook-body h3 + p, .ebook-body h4 + p { text-indent: 0; }'
		);
	});

	it('writes break styles, escaping custom text', () => {
		const after = (breaks: object) => rule(css({ breaks }), '.ebook-body hr::after');
		expect(after({ style: 'custom', custom_text: '' })).toContain('content: "* * *";');
		expect(after({ style: 'custom', custom_text: 'a"b\\c' })).toContain('content: "a\\"b\\\\c";');
		expect(after({ style: 'asterism' })).toContain('content: "⁂";');
		for (const style of ['image', 'none']) {
			expect(css({ breaks: { style } }), style).toContain('.ebook-body hr { display: none; }');
		}
	});

	it('wraps in a style element with the column break only inline, and keeps fonts inside their quotes', () => {
		const inline = buildEbookCss(readEbookSettings({ font_body: 'Evil"; } body { x' }));
		expect(inline.startsWith('<style>\n')).toBe(true);
		expect(inline).toContain('.ebook-chapter-break { break-before: column;');
		expect(inline).toContain('font-family: "Evil  body  x", serif;');
	});
});
