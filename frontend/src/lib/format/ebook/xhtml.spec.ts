import { describe, expect, it } from 'vitest';
import { applySceneBreakImages, applySmallCaps, toXhtmlFragment } from './xhtml';

describe('the XHTML clean-up', () => {
	it('self-closes void tags, rewrites references and leaves out what XML forbids', () => {
		const cases: [string, string][] = [
			['a &amp; b', 'a &amp; b'],
			['a & b', 'a &amp; b'],
			['x&nbsp;y', 'x&#160;y'],
			['wait&hellip;', 'wait&#8230;'],
			['&bogus; &lt; &#233; &#xE9;', '&amp;bogus; &lt; &#233; &#xE9;'],
			['a<br>b', 'a<br/>b'],
			['<BR>', '<BR/>'],
			['<br />', '<br />'],
			['before a\u0000b, one \uffff char\u000b', 'before ab, one  char'],
			['tab\tand\nlines\r', 'tab\tand\nlines\r'],
			['<img src="x" alt="">', '<img src="x" alt=""/>'],
			['<hr class="a"><p>x</p>', '<hr class="a"/><p>x</p>'],
			['', '']
		];
		for (const [input, output] of cases) {
			expect(toXhtmlFragment(input), input).toBe(output);
		}
	});
});

describe('the small-caps lead-in', () => {
	const p = (extra: Record<string, unknown>) => ({
		small_caps_enabled: true,
		small_caps_words: 3,
		apply_when: 'chapter',
		...extra
	});

	it('wraps words across an italic opening and skips empty paragraphs', () => {
		const body = '<p></p><p><em>Very old</em> houses stand here</p><p>Next one</p>';
		expect(applySmallCaps(body, p({}))).toBe(
			'<p></p><p><em><span class="sc-lead">Very</span> <span class="sc-lead">old</span></em> ' +
				'<span class="sc-lead">houses</span> stand here</p><p>Next one</p>'
		);
	});

	it('wraps after breaks, once per paragraph when both apply, and not for -1', () => {
		const body = '<p>First words here</p><hr><p>After the break</p>';
		const both = applySmallCaps(body, p({ apply_when: 'both', small_caps_words: 1 }));
		expect(both).toBe(
			'<p><span class="sc-lead">First</span> words here</p><hr><p><span class="sc-lead">After</span> the break</p>'
		);
		expect(applySmallCaps(body, p({ apply_when: 'breaks', small_caps_words: 1 }))).toBe(
			'<p>First words here</p><hr><p><span class="sc-lead">After</span> the break</p>'
		);
		expect(applySmallCaps(body, p({ small_caps_words: -1 }))).toBe(body);
	});
});

describe('scene-break images', () => {
	it('replace every rule when the style is image with an image, else nothing', () => {
		const html = '<p>a</p><hr><p>b</p><hr class="x"/>';
		const out = applySceneBreakImages(html, {
			style: 'image',
			image_id: 4,
			space_above_em: 2,
			image_width_pct: 0
		});
		expect(out.match(/class="scene-break-img"/g)).toHaveLength(2);
		expect(out).toContain('style="text-align:center;margin:2em 0 0em 0;"');
		expect(out).toContain('width:25%;');
		expect(out).not.toContain('<hr');
		expect(applySceneBreakImages(html, { style: 'dinkus', image_id: 4 })).toBe(html);
	});
});
