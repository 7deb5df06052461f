import { describe, expect, it } from 'vitest';
import {
	markBackground,
	markByCharacter,
	markEntities,
	markOccurrences,
	type Piece
} from './marks';

// A marked piece in brackets, an entity mark with its colour after a bar.
const show = (pieces: Piece[]) =>
	pieces.map((p) => (p.mark ? `[${p.text}${p.color ? `|${p.color}` : ''}]` : p.text)).join('');

describe('marking a matched text', () => {
	it.each([
		['The cat sat. CAT!', 'cat', false, 'The [cat] sat. [CAT]!'],
		['The cat sat. CAT!', 'cat', true, 'The [cat] sat. CAT!'],
		['Tom & Jerry, tom & jerry', 'tom & jerry', false, '[Tom & Jerry], [tom & jerry]'],
		['a <b>bold</b> word', '<b>', false, 'a [<b>]bold</b> word'],
		['aaaa', 'aa', false, '[aa][aa]'],
		['😀 café CAFÉ', 'café', false, '😀 [café] [CAFÉ]'],
		['İstanbul and istanbul', 'istanbul', false, 'İstanbul and [istanbul]'],
		['nothing here', 'cat', false, 'nothing here'],
		['any text', '', false, 'any text'],
		['', 'cat', false, '']
	])('%j with %j (case %s)', (snippet, needle, exact, expected) => {
		const pieces = markOccurrences(snippet, needle, exact);
		expect(show(pieces)).toBe(expected);
		expect(pieces.map((p) => p.text).join('')).toBe(snippet);
		expect(show(markByCharacter(snippet, needle, exact))).toBe(expected);
	});

	it.each([
		// A capital sigma lowers by its neighbours as a whole text, alone by character.
		['ΟΔΟΣ οδοσ', 'οδοσ', '[ΟΔΟΣ] [οδοσ]'],
		['ΟΔΟΣ οδος', 'ΟΔΟΣ', '[ΟΔΟΣ] οδος'],
		// A capital whose lower case is longer is left as it is.
		['İ i', 'i', 'İ [i]']
	])('%j with %j marks the same as one character at a time', (snippet, needle, expected) => {
		expect(show(markOccurrences(snippet, needle))).toBe(expected);
		expect(show(markByCharacter(snippet, needle))).toBe(expected);
	});
});

describe('marking entity names', () => {
	const mara = { name: 'Mara', color: '#c0392b', aliases: ['Mara Vell', 'the Captain'] };
	const keeper = { name: 'Keeper', color: '#2980b9', aliases: ['', 'Vell'] };

	it.each([
		['mara vell met the keeper', '[mara vell|#c0392b] met the [keeper|#2980b9]'],
		['Vell, THE CAPTAIN, and Mara', '[Vell|#2980b9], [THE CAPTAIN|#c0392b], and [Mara|#c0392b]'],
		['Keepers & <Mara>', '[Keeper|#2980b9]s & <[Mara|#c0392b]>'],
		['no names', 'no names']
	])('%j', (text, expected) => {
		expect(show(markEntities(text, [mara, keeper]))).toBe(expected);
	});

	it('colours a name both entities share as the first one', () => {
		const twin = { name: 'Vell', color: '#111111', aliases: [] };
		expect(show(markEntities('Vell', [twin, keeper]))).toBe('[Vell|#111111]');
	});

	it.each([
		['#c0392b', '#c0392b30'],
		['#ABC', '#AABBCC30'],
		['teal', 'color-mix(in srgb, teal 19%, transparent)']
	])('the background of %s is %s', (colour, background) => {
		expect(markBackground(colour)).toBe(background);
	});
});
