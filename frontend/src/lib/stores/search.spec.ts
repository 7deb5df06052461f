import { describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { SearchPanelState, type SearchHost } from './search.svelte';

const hit = (chapter_id: number, char_position: number, matched_text = 'cat') => ({
	chapter_id,
	chapter_title: `Chapter ${chapter_id}`,
	matched_text,
	context: `the ${matched_text} sat`,
	anchor: matched_text,
	char_position,
	match_count: 1
});

function host(replaceAnswers: boolean[] = []): SearchHost & {
	jumps: unknown[][];
	replaces: unknown[][];
} {
	const jumps: unknown[][] = [];
	const replaces: unknown[][] = [];
	return {
		jumps,
		replaces,
		ongotochapter: (...args) => void jumps.push(args),
		onreplace: async (...args) => {
			replaces.push(args);
			return replaceAnswers.shift() ?? true;
		}
	};
}

describe('the query tools', () => {
	it('send the query untrimmed with the mode flags, and nothing for a blank query', async () => {
		fakeBridge.handler = (cmd) => (cmd === 'text_search' ? { total_matches: 0, results: [] } : []);
		const panel = new SearchPanelState(host());
		panel.text.query = '   ';
		await panel.text.run();
		expect(fakeBridge.calls).toEqual([]);
		panel.text.query = ' she {verb}';
		panel.text.mode = 'regex';
		await panel.text.run();
		panel.dialogue.query = 'lov';
		panel.dialogue.mode = 'fuzzy';
		await panel.dialogue.run();
		expect(fakeBridge.calls).toEqual([
			{
				cmd: 'text_search',
				args: {
					query: ' she {verb}',
					caseSensitive: false,
					wholeWord: false,
					useRegex: true,
					fuzzy: false,
					mergeNearby: true
				}
			},
			{
				cmd: 'dialogue_search',
				args: { query: 'lov', caseSensitive: false, wholeWord: false, useRegex: false, fuzzy: true }
			}
		]);
	});

	it.each([
		['text', 'Text search failed:'],
		['dialogue', 'Dialogue search failed:'],
		['relationship', 'Relationship search failed:']
	] as const)('a failed %s search is an empty result and a console line', async (tool, prefix) => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		fakeBridge.handler = () => {
			throw 'Invalid search pattern: missing )';
		};
		const panel = new SearchPanelState(host());
		panel.text.query = panel.dialogue.query = '(oops';
		panel.relationship.entityA = 1;
		panel.relationship.entityB = 2;
		await panel[tool].run();
		expect(error).toHaveBeenCalledWith(prefix, 'Invalid search pattern: missing )');
		expect(panel.text.response ?? panel.dialogue.results ?? panel.relationship.results).toEqual(
			tool === 'text' ? { total_matches: 0, results: [] } : []
		);
		expect(panel[tool].searching).toBe(false);
	});

	it('runs a relationship search only with both entities, the distance as a number', async () => {
		fakeBridge.handler = () => [];
		const panel = new SearchPanelState(host());
		const rel = panel.relationship;
		rel.entityA = 4;
		await rel.run();
		expect(rel.searched).toBe(false);
		rel.entityB = 9;
		rel.type = 'without';
		(rel as { maxDistance: unknown }).maxDistance = '2500';
		await rel.run();
		expect(rel.searched).toBe(true);
		expect(fakeBridge.calls).toEqual([
			{
				cmd: 'relationship_search',
				args: { entityAId: 4, entityBId: 9, searchType: 'without', maxDistance: 2500 }
			}
		]);
	});
});

describe('find and replace', () => {
	it('reviews every match with merging off, jumping with the mode options', async () => {
		fakeBridge.handler = () => ({
			total_matches: 3,
			results: [hit(1, 4), hit(1, 30), hit(2, 8)]
		});
		const h = host([true, false]);
		const panel = new SearchPanelState(h);
		const fr = panel.replace;
		fr.find = 'cat';
		fr.replacement = 'tiger';
		fr.mode = 'whole';
		await fr.start();
		expect(fakeBridge.calls[0].args).toEqual({
			query: 'cat',
			caseSensitive: false,
			wholeWord: true,
			useRegex: false,
			fuzzy: false,
			mergeNearby: false
		});
		const options = { caseSensitive: false, wholeWord: true };
		expect(h.jumps).toEqual([[1, 'cat', 4, options]]);
		expect(fr.reviewing).toBe(true);

		await fr.replace();
		expect(h.replaces).toEqual([[1, 'cat', 4, 'tiger', options]]);
		expect(h.jumps.at(-1)).toEqual([1, 'cat', 32, options]);

		// Nothing to replace there: skipped, and the review moves on.
		await fr.replace();
		expect(h.jumps.at(-1)).toEqual([2, 'cat', 8, options]);
		fr.skip();
		expect(fr.review).toMatchObject({ replaced: 1, skippedCount: 2, done: true });
		expect(fr.reviewing).toBe(false);
		expect(h.jumps).toHaveLength(3);
	});

	it('logs a failed search and a failed replacement, leaving the match in place', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		fakeBridge.handler = () => {
			throw 'No project open';
		};
		const failing: SearchHost = {
			ongotochapter: () => {},
			onreplace: () => Promise.reject(new Error('no editor'))
		};
		const panel = new SearchPanelState(failing);
		panel.replace.find = 'cat';
		await panel.replace.start();
		expect(error).toHaveBeenCalledWith('Find & Replace search failed:', 'No project open');
		expect(panel.replace.review?.matches).toEqual([]);

		fakeBridge.handler = () => ({ total_matches: 1, results: [hit(1, 0)] });
		await panel.replace.start();
		await panel.replace.replace();
		expect(error).toHaveBeenLastCalledWith('Replace failed:', new Error('no editor'));
		await panel.replace.replaceAllRemaining();
		expect(error).toHaveBeenLastCalledWith('Replace all remaining failed:', new Error('no editor'));
		expect(panel.replace.current?.char_position).toBe(0);
		expect(panel.replace.busy).toBe(false);
	});
});
