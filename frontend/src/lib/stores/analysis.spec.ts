import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { AnalysisPanelState } from './analysis.svelte';

beforeEach(() => {
	vi.spyOn(console, 'info').mockImplementation(() => {});
});

function settingWrites(): unknown[] {
	return fakeBridge.calls
		.filter((c) => c.cmd === 'set_project_setting')
		.map((c) => (c.args as { value: unknown }).value);
}

describe('comparison work', () => {
	it.each([
		['7', 'seed:7', 'seed:7'],
		['user:4', 'user:4', 'user:4'],
		['', null, ''],
		[null, null, '']
	])('stored %j is selected as %j and written back as %j', async (stored, selected, written) => {
		const order: string[] = [];
		fakeBridge.handler = (cmd) => {
			order.push(cmd);
			return cmd === 'get_project_setting' ? stored : null;
		};
		const panel = new AnalysisPanelState();
		await Promise.all([panel.restore(), panel.restore()]);
		expect(panel.work).toBe(selected);
		expect(order).toEqual(['get_project_setting', 'set_project_setting']);
		expect(settingWrites()).toEqual([written]);
	});

	it('writes nothing before the restore and stores the empty text for "— No comparison —"', async () => {
		let release: (v: string) => void = () => {};
		fakeBridge.handler = (cmd) =>
			cmd === 'get_project_setting' ? new Promise<string>((r) => (release = r)) : null;
		const panel = new AnalysisPanelState();
		const restoring = panel.restore();
		await panel.choose('seed:2');
		expect(settingWrites()).toEqual([]);
		release('seed:3');
		await restoring;
		await panel.choose('');
		expect(panel.work).toBeNull();
		expect(settingWrites()).toEqual(['seed:3', '']);
	});
});

describe('comparison data', () => {
	const book = (analyses: unknown) => ({
		id: 'seed:1',
		title: 'The Long Winter',
		analysesJson: typeof analyses === 'string' ? analyses : JSON.stringify(analyses)
	});

	it('loads a tool key once per work, and a change of work empties every tool', async () => {
		fakeBridge.handler = (cmd) =>
			cmd === 'get_library_book'
				? book({ frequency: [{ word: 'snow', total_count: 40 }], adverbs: { total_instances: 3 } })
				: 'seed:1';
		const panel = new AnalysisPanelState();
		await panel.restore();
		await panel.loadComparison('frequency');
		await panel.loadComparison('frequency');
		await panel.loadComparison('adverbs');
		expect(panel.comparisons.frequency).toEqual({
			title: 'The Long Winter',
			data: [{ word: 'snow', total_count: 40 }]
		});
		expect(panel.comparisons.adverbs?.data).toEqual({ total_instances: 3 });
		expect(fakeBridge.calls.filter((c) => c.cmd === 'get_library_book')).toHaveLength(2);
		await panel.choose(null);
		expect(panel.comparisons).toEqual({});
	});

	it.each([
		['a frequency that is not a list', book({ frequency: { word: 'x' } })],
		['text that is not JSON', book('{oops')],
		['a book that no longer exists', null]
	])('gives no comparison for %s', async (_name, answer) => {
		fakeBridge.handler = (cmd) => (cmd === 'get_library_book' ? answer : 'seed:9');
		const panel = new AnalysisPanelState();
		await panel.restore();
		await panel.loadComparison('frequency');
		expect(panel.comparisons.frequency).toBeUndefined();
	});

	it("logs a failed load with the tool's text", async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		fakeBridge.handler = (cmd) => {
			if (cmd === 'get_library_book') {
				throw 'disk gone';
			}
			return 'seed:9';
		};
		const panel = new AnalysisPanelState();
		await panel.restore();
		await panel.loadComparison('weakwords');
		expect(error).toHaveBeenCalledWith('Failed to load weak words comparison:', 'disk gone');
	});
});

describe('Word Frequency tool', () => {
	it('sends an emptied "Min occurrences" as null and browses one occurrence as "1 / 1"', async () => {
		fakeBridge.handler = (cmd) =>
			cmd === 'text_search'
				? { results: [{ chapter_id: 1, chapter_title: 'One', char_position: 4, context: 'x' }] }
				: [{ word: 'snow', total_count: 3, chapters: [], clusters: [] }];
		const panel = new AnalysisPanelState();
		const tool = panel.frequency;
		tool.minCount = null;
		await tool.scan();
		expect(fakeBridge.calls.at(-1)).toEqual({
			cmd: 'word_frequency',
			args: { minLength: 4, minCount: null, windowSize: null }
		});
		await tool.toggle('snow');
		expect(fakeBridge.calls.at(-1)?.args).toMatchObject({
			query: 'snow',
			caseSensitive: false,
			wholeWord: true
		});
		expect([tool.index, tool.occurrences?.length]).toEqual([0, 1]);
		tool.step(1);
		tool.step(-1);
		expect(tool.index).toBe(0);
		await tool.toggle('snow');
		expect(tool.expanded).toBeNull();
	});
});

describe('Cluster Finder and Similar Phrasing tools', () => {
	it('send their fields as typed, an emptied one as null', async () => {
		fakeBridge.handler = () => [];
		const panel = new AnalysisPanelState();
		panel.clusters.window = 250;
		panel.clusters.minLength = null;
		await panel.clusters.scan();
		panel.similar.minSimilarity = 0.85;
		await panel.similar.scan();
		expect(fakeBridge.calls.map((c) => [c.cmd, c.args])).toEqual([
			['word_frequency', { minLength: null, minCount: 3, windowSize: 250 }],
			['find_similar_phrases', { minWords: 5, minSimilarity: 0.85 }]
		]);
	});

	it.each([
		['clusters', 'Cluster analysis failed:'],
		['similar', 'Similar phrases failed:']
	] as const)('%s: a failed scan logs and leaves an empty result', async (key, text) => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		fakeBridge.handler = () => {
			throw 'locked';
		};
		const tool = new AnalysisPanelState()[key];
		await tool.scan();
		expect([tool.results, tool.scanning]).toEqual([[], false]);
		expect(error).toHaveBeenCalledWith(text, 'locked');
	});
});
