import { describe, expect, it } from 'vitest';
import { hasVisibleText, renderDescription, visibleText } from './description';

describe('card notes', () => {
	it.each([
		['a<b', 'a<b', '<p>a&lt;b</p>'],
		['<p>x</p>', 'x', '<p>x</p>'],
		['<p></p>', '', '<p></p>'],
		['', '', ''],
		['one\n\ntwo & three', 'one\n\ntwo & three', '<p>one</p><p><br></p><p>two &amp; three</p>'],
		['<p>a&nbsp;&amp;&nbsp;b</p>', 'a & b', '<p>a&nbsp;&amp;&nbsp;b</p>'],
		['<ol start="3"><li>c</li></ol>', 'c', '<ol start="3"><li>c</li></ol>']
	])('%j reads as %j and renders as %j', (description, text, html) => {
		expect(visibleText(description)).toBe(text);
		expect(renderDescription(description)).toBe(html);
	});

	it.each([
		['<p style="position:fixed;inset:0">x</p>', '<p>x</p>'],
		['<p onclick="alert(1)">x<img src=x onerror=alert(1)></p>', '<p>x</p>'],
		[
			'<div class="modal"><a href="https://e.example">x</a><script>alert(1)</script></div>',
			'<div>x</div>'
		],
		['<span><iframe src="https://e.example"></iframe>y</span>', '<span>y</span>']
	])('strips hostile markup from %j', (description, html) => {
		expect(renderDescription(description)).toBe(html);
	});

	it('counts an empty paragraph as no visible text', () => {
		expect(hasVisibleText('<p></p>')).toBe(false);
		expect(hasVisibleText('<p> &nbsp; </p>')).toBe(false);
		expect(hasVisibleText('<p>x</p>')).toBe(true);
	});
});
