import { describe, expect, it } from 'vitest';
import type { Node as PMNode } from '@tiptap/pm/model';
import { chapterSchema } from '$lib/editor/kit';
import { plainTextWithMap } from '$lib/editor/plain-text';
import {
	collectOccurrences,
	dictionaryPieces,
	plainIndexAt,
	spellMarks,
	uncachedWords,
	type Span
} from './spell';

const schema = chapterSchema();

// A paragraph of parts: plain text, { b } bold text, or '|' a state marker (a non-text leaf).
type Part = string | { b: string };

function para(...parts: Part[]): PMNode {
	return schema.node(
		'paragraph',
		null,
		parts.map((p) =>
			p === '|'
				? schema.nodes.stateMarker.create({ stateId: 1, stateType: 'fact' })
				: typeof p === 'string'
					? schema.text(p)
					: schema.text(p.b, [schema.marks.bold.create()])
		)
	);
}

const doc = (...paras: PMNode[]) => schema.node('doc', null, paras);

/** A match over the first occurrence of `name` in the plain text, in characters. */
function matchOf(text: string, name: string): Span {
	const start = Array.from(text.slice(0, text.indexOf(name))).length;
	return { start, end: start + Array.from(name).length };
}

describe('the words the spell step tests', () => {
	it.each<[string, PMNode[], string[], string[]]>([
		['one-letter tokens are skipped', [para("I saw 'a' cat")], [], ['saw', 'cat']],
		[
			'inner apostrophes stay, edge ones go',
			[para('rock\u2019n\u2019roll \u2019tis')],
			[],
			['rock\u2019n\u2019roll', 'tis']
		],
		[
			'a bold first letter does not split the word',
			[para({ b: 'H' }, 'ello ', { b: 'Wor' }, 'ld')],
			[],
			['Hello', 'World']
		],
		['a non-text leaf splits it', [para('wor', '|', 'ld')], [], ['wor', 'ld']],
		['blocks never run together', [para('ab'), para('cd')], [], ['ab', 'cd']],
		['digits split a token', [para('abc1def 2nd')], [], ['abc', 'def', 'nd']],
		[
			'an entity name is left out, after an emoji too',
			[para('\u{1F600} Mara sailed, Maras boat')],
			['Mara'],
			['sailed', 'Maras', 'boat']
		],
		[
			'a word touching an entity match is left out',
			[para('\u{1F600}\u{1F600} Anna-Lee recieve')],
			['Anna-L'],
			['recieve']
		]
	])('%s', (_name, paras, entities, words) => {
		const d = doc(...paras);
		const plain = plainTextWithMap(d);
		const found = collectOccurrences(
			d,
			plain,
			entities.map((e) => matchOf(plain.text, e))
		);
		expect(found.map((o) => o.word)).toEqual(words);
		// Offsets count characters of the plain text, edge apostrophes included.
		const chars = Array.from(plain.text);
		for (const o of found) {
			expect(
				chars
					.slice(o.start, o.end)
					.join('')
					.replace(/^['\u2019]+|['\u2019]+$/g, '')
			).toBe(o.word);
		}
	});

	it('maps editor positions to characters past emoji and between blocks', () => {
		const d = doc(para('\u{1F600}ab'), para('cd'));
		const plain = plainTextWithMap(d);
		// "😀ab\n\ncd": the emoji takes positions 1-2, "a" is at 3; "c" at 7, after its block's start.
		expect([1, 2, 3, 4, 7, 8, 9].map((p) => plainIndexAt(plain.map, p))).toEqual([
			0, -1, 1, 2, 5, 6, -1
		]);
	});
});

describe('the marks of misspelt words', () => {
	const d = doc(para('\u{1F600} Mara recieve the teh'), para('wrld'));
	const plain = plainTextWithMap(d);
	const mara = [matchOf(plain.text, 'Mara')];
	const all = collectOccurrences(d, plain, mara);
	const wrong = all.filter((o) => ['recieve', 'teh', 'wrld'].includes(o.word));
	const marked = (caret: number | null, spans: Span[] = mara) =>
		spellMarks(wrong, plain, spans, caret).map((m) => d.textBetween(m.from, m.to));
	const at = (word: string) => {
		let pos = -1;
		d.descendants((n, p) => {
			if (pos < 0 && n.isText && n.text!.includes(word)) {
				pos = p + n.text!.indexOf(word);
			}
		});
		return pos;
	};

	it.each<[string, number | null, string[]]>([
		['a selection marks every word', null, ['recieve', 'teh', 'wrld']],
		['a caret far away marks every word', 1, ['recieve', 'teh', 'wrld']],
		['a caret before the word leaves it', at('teh'), ['recieve', 'wrld']],
		['a caret inside the word leaves it', at('teh') + 1, ['recieve', 'wrld']],
		['a caret right after the word leaves it', at('teh') + 3, ['recieve', 'wrld']],
		['a caret one space after it marks it', at('teh') + 4, ['recieve', 'teh', 'wrld']]
	])('%s', (_name, caret, words) => {
		expect(marked(caret)).toEqual(words);
	});

	it('leaves out a word an entity match now covers', () => {
		expect(marked(null, [...mara, matchOf(plain.text, 'recieve')])).toEqual(['teh', 'wrld']);
	});
});

describe('what the spell step sends', () => {
	it('sends each written form once, in order of first use, less what the cache holds', () => {
		const d = doc(para('NASA nasa Nasa NASA iPod nasa McDonald'));
		const plain = plainTextWithMap(d);
		const found = collectOccurrences(d, plain, []);
		expect(uncachedWords(found, new Map())).toEqual(['NASA', 'nasa', 'Nasa', 'iPod', 'McDonald']);
		expect(
			uncachedWords(
				found,
				new Map([
					['nasa', true],
					['NASA', false]
				])
			)
		).toEqual(['Nasa', 'iPod', 'McDonald']);
	});
});

describe('the pieces a selection adds to the dictionary', () => {
	it.each<[string, string[]]>([
		['Zorblat', ['Zorblat']],
		["  Quindle   'frasp'\n Quindle ", ['Quindle', 'frasp']],
		['O\u2019Brien\u2019s \u2019twas', ['O\u2019Brien\u2019s', 'twas']],
		["' \u2019", []]
	])('%j gives %j', (text, pieces) => {
		expect(dictionaryPieces(text)).toEqual(pieces);
	});
});
