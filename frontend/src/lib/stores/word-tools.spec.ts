import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import type { ChapterEditor } from '$lib/editor/pane';
import { WordTools } from './word-tools.svelte';

describe('declaring words good from the editor', () => {
	let editor: { clearSpellCache: ReturnType<typeof vi.fn>; rescan: ReturnType<typeof vi.fn> };
	let tools: WordTools;
	let refuse: string | null;

	beforeEach(() => {
		fakeBridge.reset();
		refuse = null;
		fakeBridge.handler = (cmd, args) => {
			if (refuse !== null && args.word === refuse) {
				throw 'database is locked';
			}
			return null;
		};
		editor = { clearSpellCache: vi.fn(), rescan: vi.fn() };
		tools = new WordTools(() => editor as unknown as ChapterEditor);
	});

	const sent = () => fakeBridge.calls.map((c) => [c.cmd, c.args.word]);

	it('adds each piece of a selection, ignores the whole text, and respells after each', async () => {
		await tools.addToDictionary("Quindle 'frasp' Quindle");
		await tools.ignore("Quindle 'frasp'");
		expect(sent()).toEqual([
			['add_to_dictionary', 'Quindle'],
			['add_to_dictionary', 'frasp'],
			['add_ignored_word', "Quindle 'frasp'"]
		]);
		expect(editor.clearSpellCache).toHaveBeenCalledTimes(2);
		expect(editor.rescan).toHaveBeenCalledTimes(2);
		// Cleared before the pass runs, so the pass asks for every word again.
		expect(editor.clearSpellCache.mock.invocationCallOrder[0]).toBeLessThan(
			editor.rescan.mock.invocationCallOrder[0]
		);
	});

	it('rejects a failed command and leaves the cache and marks alone', async () => {
		vi.spyOn(console, 'error').mockImplementation(() => {});
		refuse = 'frasp';
		await expect(tools.addToDictionary('frasp')).rejects.toBe('database is locked');
		await expect(tools.ignore('frasp')).rejects.toBe('database is locked');
		expect(editor.clearSpellCache).not.toHaveBeenCalled();
		expect(editor.rescan).not.toHaveBeenCalled();
	});

	it('gives no suggestions when the lookup fails', async () => {
		refuse = 'wrld';
		expect(await tools.suggestions('wrld')).toEqual([]);
	});
});
