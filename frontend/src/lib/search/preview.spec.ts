import { describe, expect, it } from 'vitest';
import { previewWindow, type Preview } from './preview';

const show = (p: Preview | null) =>
	p ? `${p.lead}${p.before}[${p.match}]${p.after}${p.tail}` : null;

describe('the preview window', () => {
	it.each([
		// Short contexts are shown whole.
		['the cat sat', 'cat', false, 4, 'the [cat] sat'],
		// The occurrence nearest the middle wins; on a tie the first.
		['cat and a cat and a cat', 'cat', false, 4, '...a [cat] and...'],
		['cat xx cat', 'cat', false, 99, '[cat] xx cat'],
		// Case: exact only in mode "case".
		['Cat cat', 'cat', true, 99, 'Cat [cat]'],
		['Cat', 'cat', false, 99, '[Cat]'],
		// Cut at the first space after the start and the last space before the end.
		['alpha beta gamma cat delta epsilon zeta', 'cat', false, 8, '...gamma [cat] delta...'],
		// No space between the cut and the occurrence: the cut stays mid-word; a space right after
		// the occurrence ends the window there.
		['abcdefghijcat klmnopqrstu', 'cat', false, 4, '...ghij[cat]...'],
		['abcdefghijcatklmnopqrstu', 'cat', false, 4, '...ghij[cat]klmn...'],
		// A context edge reached on one side only.
		['cat is at the very start of it', 'cat', false, 10, '[cat] is at the...'],
		['it ends with the cat', 'cat', false, 10, '...with the [cat]'],
		// Characters are scalar values: emoji count one each.
		['😀😀😀 x cat', 'cat', false, 3, '...x [cat]'],
		['😀😀😀😀cat', 'cat', false, 2, '...😀😀[cat]']
	])('%j around %j', (context, matched, exact, side, expected) => {
		expect(show(previewWindow(context, matched, exact, '', side))).toBe(expected);
	});

	it.each([
		// The anchor picks the match although another occurrence stands nearer the middle.
		['the owl and a owl. Another owl at the tower', 'the owl', 'the [owl] and a owl....'],
		['the owl and a owl. Another owl at the tower', 'Another owl', '...Another [owl] at the...'],
		// An anchor the context does not hold, or one that does not end with the match, is no help.
		['the owl and a owl. Another owl at the tower', 'Gone owl', '...owl and a [owl]. Another...'],
		['the owl and a owl. Another owl at the tower', 'the ow', '...owl and a [owl]. Another...']
	])('%j with the anchor %j', (context, anchor, expected) => {
		expect(show(previewWindow(context, 'owl', false, anchor, 12))).toBe(expected);
	});

	it.each([
		['no occurrence', 'dog'],
		['', 'cat'],
		['an empty matched text', '']
	])('%j with %j has no window', (context, matched) => {
		expect(previewWindow(context, matched, false)).toBeNull();
	});

	it('takes sixty characters on each side by default', () => {
		const context = `${'word '.repeat(30)}cat ${'word '.repeat(30)}`;
		const p = previewWindow(context, 'cat', false);
		expect(p?.before).toBe('word '.repeat(11));
		expect(p?.after).toBe(` ${'word '.repeat(11)}word`);
		expect([p?.lead, p?.tail]).toEqual(['...', '...']);
	});
});
