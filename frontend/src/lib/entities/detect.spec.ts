import { describe, expect, it, vi } from 'vitest';
import {
	browsePosition,
	candidateContext,
	candidatesFound,
	loadCandidates,
	loadReferences,
	mentionsText,
	nextBrowse,
	shownLocation,
	sortCandidates,
	type Browse,
	type EntityCandidate
} from './detect';

const loc = (chapter_id: number, char_position: number, context = `ctx ${char_position}`) => ({
	chapter_id,
	chapter_title: `Chapter ${chapter_id}`,
	context,
	char_position
});
const candidate = (text: string, count: number, n = 0): EntityCandidate => ({
	text,
	count,
	locations: Array.from({ length: n }, (_, i) => loc(i + 1, i * 10))
});

describe('sortCandidates', () => {
	it('puts the highest count first and equal counts in locale order, ignoring accents', () => {
		const list = [
			candidate('Zed', 3),
			candidate('Émile', 5),
			candidate('Bram', 5),
			candidate('Ezra', 5)
		];
		expect(sortCandidates(list).map((c) => c.text)).toEqual(['Bram', 'Émile', 'Ezra', 'Zed']);
	});
});

describe('the go-to cycle', () => {
	it('runs 1/3, 2/3, 3/3, 1/3 and starts another candidate at 1', () => {
		const a = candidate('Orla', 3, 3);
		const b = candidate('Kestrel', 4, 2);
		let browse: Browse | null = null;
		const seen: (string | null)[] = [];
		for (let i = 0; i < 4; i++) {
			browse = nextBrowse(browse, a);
			seen.push(browsePosition(browse, a));
		}
		expect(seen).toEqual(['1/3', '2/3', '3/3', '1/3']);
		expect(shownLocation(browse, a)?.char_position).toBe(0);
		browse = nextBrowse(nextBrowse(browse, a), b);
		expect([browsePosition(browse, b), browsePosition(browse, a)]).toEqual(['1/2', null]);
		// A card not browsed shows its first location.
		expect(shownLocation(browse, a)?.char_position).toBe(0);
	});

	it('leaves the browse state alone for a candidate without locations', () => {
		const browse = { text: 'Orla', index: 1 };
		expect(nextBrowse(browse, candidate('Nobody', 3))).toBe(browse);
		expect(nextBrowse(null, candidate('Nobody', 3))).toBeNull();
	});
});

describe('wording', () => {
	it.each([
		[0, '0 candidates found', '0 mentions'],
		[1, '1 candidate found', '1 mention'],
		[2, '2 candidates found', '2 mentions']
	])('%i', (n, found, mentions) => {
		expect([candidatesFound(n), mentionsText(n)]).toEqual([found, mentions]);
	});
});

describe('candidateContext', () => {
	const hits = (context: string, text: string) =>
		candidateContext(context, text)
			.filter((p) => p.hit)
			.map((p) => p.text);

	it.each([
		['whole words only, any case', 'Orla met ORLA by Orlando.', 'Orla', ['Orla', 'ORLA']],
		[
			'a bracket is matched as itself',
			'the Inn (North) and Inn North',
			'Inn (North)',
			['Inn (North)']
		],
		['a dot is no wildcard', 'St. Ives and Sta Ives', 'St. Ives', ['St. Ives']],
		['no occurrence', 'nothing here', 'Orla', []]
	])('%s', (_, context, text, expected) => {
		expect(hits(context, text)).toEqual(expected);
	});

	it('keeps markup characters as plain text pieces', () => {
		const pieces = candidateContext('<b>Orla</b> & co', 'Orla');
		expect(pieces).toEqual([
			{ text: '<b>', hit: false },
			{ text: 'Orla', hit: true },
			{ text: '</b> & co', hit: false }
		]);
	});
});

describe('the loads', () => {
	it('sorts the detection and turns failures into the empty views', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
		const found = await loadCandidates(async () => [candidate('B', 3), candidate('A', 9)]);
		expect(found.map((c) => c.text)).toEqual(['A', 'B']);
		expect(await loadCandidates(() => Promise.reject(new Error('locked')))).toEqual([]);
		expect(await loadReferences(() => Promise.reject(new Error('gone')))).toBeNull();
		expect(error.mock.calls.map((c) => c[0])).toEqual([
			'Detection failed:',
			'Find references failed:'
		]);
		error.mockRestore();
	});
});
