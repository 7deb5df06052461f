import { describe, expect, it } from 'vitest';
import type { SearchHit, WordGroup, WordGroupDetail } from '$lib/api';
import { fakeBridge } from '../../test/fake-bridge';
import { PaletteBrowser, browserView, emptyBrowserState, groupHits } from './browser';
import { sectionWords } from './detail';

const group = (id: number, name: string): WordGroup => ({
	id,
	palette_id: 1,
	name,
	description: null,
	sort_order: 0,
	entry_count: 1
});
const hit = (group_id: number, word: string, section_name: string | null = null): SearchHit => ({
	group_id,
	group_name: `G${group_id}`,
	section_name,
	word,
	entry_id: word.length * 100 + group_id
});

const FEAR = group(1, 'Fear');
const JOY = group(2, 'Joy');
/** Found only by the search, not among the active groups. */
const DREAD = group(3, 'Dread');
const DETAIL: WordGroupDetail = {
	group: FEAR,
	sections: [
		{ id: 7, group_id: 1, name: 'Body', sort_order: 0 },
		{ id: 8, group_id: 1, name: 'Mind', sort_order: 1 }
	],
	entries: [
		{ id: 1, group_id: 1, section_id: 8, word: 'panic', sort_order: 0 },
		{ id: 2, group_id: 1, section_id: null, word: 'dread', sort_order: 1 },
		{ id: 3, group_id: 1, section_id: 7, word: 'shiver', sort_order: 2 },
		{ id: 4, group_id: 1, section_id: 8, word: 'worry', sort_order: 3 }
	]
};

const sent = () => fakeBridge.calls.map((c) => [c.cmd, c.args] as const);

/** A loaded browser over Fear and Joy; searches find Dread and two hits. */
async function loaded() {
	fakeBridge.handler = (cmd, args) => {
		switch (cmd) {
			case 'get_active_groups':
				return [FEAR, JOY];
			case 'search_word_groups':
				return [DREAD];
			case 'search_palette_entries':
				return [hit(1, `${args.query}-word`)];
			case 'get_word_group':
				return { ...DETAIL, group: { ...FEAR, id: args.id } };
			default:
				return null;
		}
	};
	const failures: string[] = [];
	const b = new PaletteBrowser(emptyBrowserState(), (_e, action) => failures.push(action));
	expect(await b.load()).toBe(true);
	fakeBridge.calls = [];
	return { b, s: b.state, failures };
}

describe('PaletteBrowser search', () => {
	it('searches from one letter on, sending both searches with the trimmed text', async () => {
		const { b, s } = await loaded();
		await b.search(' f ');
		expect(sent()).toEqual([
			['search_word_groups', { query: 'f' }],
			['search_palette_entries', { query: 'f' }]
		]);
		expect([browserView(s), s.foundGroups, s.hits.map((h) => h.word)]).toEqual([
			'results',
			[DREAD],
			['f-word']
		]);
	});

	it.each([
		['an emptied field', (b: PaletteBrowser) => b.search('')],
		['a field of blanks', (b: PaletteBrowser) => b.search('   ')],
		['the clear button', (b: PaletteBrowser) => b.clear()]
	])('%s returns to all groups without a command', async (_, act) => {
		const { b, s } = await loaded();
		await b.search('fe');
		await b.open(1);
		fakeBridge.calls = [];
		await act(b);
		expect(sent()).toEqual([]);
		expect([browserView(s), s.searching, s.hits, s.detail]).toEqual(['all', false, [], null]);
	});

	it('drops the late answer to an earlier search', async () => {
		const { b, s } = await loaded();
		const pending: ((v: unknown) => void)[] = [];
		fakeBridge.handler = (cmd, args) =>
			args.query === 'fe'
				? new Promise((r) =>
						pending.push(() => r(cmd === 'search_word_groups' ? [JOY] : [hit(2, 'late')]))
					)
				: cmd === 'search_word_groups'
					? [FEAR]
					: [hit(1, 'fear')];
		const first = b.search('fe');
		await b.search('fea');
		pending.forEach((release) => release(null));
		await first;
		expect([s.query, s.foundGroups, s.hits.map((h) => h.word), s.answered]).toEqual([
			'fea',
			[FEAR],
			['fear'],
			'fea'
		]);
	});

	it('keeps the list on screen until the first answer, and "no results" after an empty one', async () => {
		const { b, s } = await loaded();
		const releases: ((v: unknown) => void)[] = [];
		fakeBridge.handler = () => new Promise((r) => releases.push(r));
		const searching = b.search('zzq');
		expect([browserView(s), s.searching]).toEqual(['all', true]);
		releases.forEach((r) => r([]));
		await searching;
		expect([browserView(s), s.foundGroups, s.hits, s.answered]).toEqual(['results', [], [], 'zzq']);
	});

	it('a failed search keeps what was shown', async () => {
		const { b, s, failures } = await loaded();
		await b.search('fe');
		fakeBridge.handler = () => {
			throw 'database is locked';
		};
		await b.search('fea');
		expect([s.foundGroups, s.answered, failures]).toEqual([
			[DREAD],
			'fe',
			['Could not search the palettes']
		]);
	});
});

describe('PaletteBrowser group view', () => {
	it.each([
		['an active group', 2, [['get_word_group', { id: 2 }]]],
		['a group only the search found', 3, [['get_word_group', { id: 3 }]]],
		['a group neither list holds', 9, []]
	])('a hit header opens %s', async (_, id, expected) => {
		const { b, s } = await loaded();
		await b.search('fe');
		fakeBridge.calls = [];
		await b.openHitGroup(id);
		expect(sent()).toEqual(expected);
		expect(browserView(s)).toBe(expected.length > 0 ? 'group' : 'results');
	});

	it('"Back" shows the kept results again without a new search', async () => {
		const { b, s } = await loaded();
		await b.search('fe');
		await b.open(1);
		b.toggleSection(7);
		fakeBridge.calls = [];
		b.back();
		expect([sent(), browserView(s), s.foundGroups, s.hits.length]).toEqual([
			[],
			'results',
			[DREAD],
			1
		]);
		await b.open(1);
		expect(s.expanded).toEqual([]);
		b.back();
		await b.search('');
		await b.open(2);
		b.back();
		expect(browserView(s)).toBe('all');
	});

	it('sections fold and unfold one by one, and opening a group closes them all', async () => {
		const { b, s } = await loaded();
		await b.open(1);
		b.toggleSection(7);
		b.toggleSection(8);
		b.toggleSection(7);
		expect(s.expanded).toEqual([8]);
		await b.open(1);
		expect(s.expanded).toEqual([]);
	});

	it('a group that answers after the search changed is not opened', async () => {
		const { b, s } = await loaded();
		let release = (_: unknown) => {};
		fakeBridge.handler = (cmd) =>
			cmd === 'get_word_group'
				? new Promise((r) => (release = r))
				: cmd === 'search_word_groups'
					? []
					: [];
		const opening = b.open(1);
		await b.search('x');
		release(DETAIL);
		await opening;
		expect([browserView(s), s.detail]).toEqual(['results', null]);
	});

	it('a failed opening leaves the lists as they were', async () => {
		const { b, s, failures } = await loaded();
		fakeBridge.handler = () => {
			throw 'database is locked';
		};
		await b.open(1);
		expect([browserView(s), failures]).toEqual(['all', ['Could not open the word group']]);
	});
});

describe('palette browser layout', () => {
	it('groups hits by group in first-hit order, hits in answer order', () => {
		const hits = [hit(5, 'b'), hit(2, 'aa'), hit(5, 'ccc', 'Mind'), hit(2, 'dddd')];
		expect(groupHits(hits).map((b) => [b.groupId, b.groupName, b.hits.map((h) => h.word)])).toEqual(
			[
				[5, 'G5', ['b', 'ccc']],
				[2, 'G2', ['aa', 'dddd']]
			]
		);
	});

	it('splits a detail into words without a section and each section with its own', () => {
		const { loose, sections } = sectionWords(DETAIL);
		expect(loose.map((e) => e.word)).toEqual(['dread']);
		expect(sections.map((p) => [p.section.name, p.words.map((e) => e.word)])).toEqual([
			['Body', ['shiver']],
			['Mind', ['panic', 'worry']]
		]);
	});
});
