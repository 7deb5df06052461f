import { describe, expect, it } from 'vitest';
import type { Node as PMNode } from '@tiptap/pm/model';
import { chapterSchema } from '$lib/editor/kit';
import { contextSentence, lookupContext, lookupWord, shownSynonyms, synonymAnswer } from './dialog';

const schema = chapterSchema();

function doc(...paras: string[]): PMNode {
	return schema.node(
		'doc',
		null,
		paras.map((t) => schema.node('paragraph', null, t ? [schema.text(t)] : []))
	);
}

/** The range of the last occurrence of `word` in the document. */
function rangeOf(d: PMNode, word: string): [number, number] {
	let at = -1;
	d.descendants((n, p) => {
		if (n.isText && n.text!.includes(word)) {
			at = p + n.text!.lastIndexOf(word);
		}
	});
	return [at, at + word.length];
}

describe('the context sentence', () => {
	it.each<[string, string[], string, string]>([
		[
			'the sentence around the word',
			['It rained. She will recieve it! Then'],
			'recieve',
			'She will recieve it!'
		],
		[
			'after several blocks the offsets stay exact',
			['One.', 'Two.', '', 'Three and so on. The kat sat? No'],
			'kat',
			'The kat sat?'
		],
		[
			'blocks without full stops read as one',
			['A line', 'then the wrld turns'],
			'wrld',
			'A line then the wrld turns'
		],
		['no end mark: to the end of the window', ['Go. And then teh'], 'teh', 'And then teh'],
		[
			'a question before the word ends the sentence before it',
			['Why? Because I said so'],
			'said',
			'Because I said so'
		]
	])('%s', (_name, paras, word, sentence) => {
		const d = doc(...paras);
		const [from, to] = rangeOf(d, word);
		expect(contextSentence(d, from, to)).toBe(sentence);
	});

	it('looks no further than 600 positions either side', () => {
		const long = 'a '.repeat(400);
		const d = doc(`${long}middle ${long}`);
		const [from, to] = rangeOf(d, 'middle');
		const s = contextSentence(d, from, to);
		expect(s.length).toBeLessThanOrEqual(600 + 6 + 600);
		expect(s.length).toBeGreaterThan(1000);
	});
});

describe('the synonym lookup', () => {
	it.each<[string, boolean, string[], string, string, string | null]>([
		// word, misspelt, suggestions, sentence → lookup word, context sent
		['recieve', true, ['receive', 'relieve'], 'I recieve it.', 'receive', null],
		['wrld', true, [], 'The wrld.', 'wrld', 'The wrld.'],
		['Bright', false, [], 'A Bright day.', 'Bright', 'A Bright day.'],
		['Teh', true, ['teh', 'the'], 'Teh end.', 'teh', 'Teh end.'],
		['bright', false, [], '   ', 'bright', null]
	])('%s (misspelt %s) looks up %j', (word, misspelt, suggestions, sentence, lookup, context) => {
		const w = lookupWord(word, misspelt, suggestions);
		expect(w).toBe(lookup);
		expect(lookupContext(w, word, sentence)).toBe(context);
	});

	it('filters ignoring case and shows the first 50 until all are asked for', () => {
		const list = Array.from({ length: 80 }, (_, i) => (i % 2 ? `Glad${i}` : `happy${i}`));
		expect(shownSynonyms(list, '', false)).toMatchObject({ passing: 80 });
		expect(shownSynonyms(list, '', false).shown).toEqual(list.slice(0, 50));
		expect(shownSynonyms(list, '', true).shown).toHaveLength(80);
		const glad = shownSynonyms(list, ' gLAD', false);
		expect(glad.passing).toBe(40);
		expect(glad.shown.every((s) => s.startsWith('Glad'))).toBe(true);
	});

	it('reads a reply without a list as an empty one', () => {
		expect(synonymAnswer({ found: false, reranked: false })).toEqual({
			synonyms: [],
			found: false,
			reranked: false
		});
		expect(synonymAnswer({ synonyms: ['get'], found: true, reranked: true }).synonyms).toEqual([
			'get'
		]);
	});
});
