import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { ChaptersStore } from './chapters.svelte';

const chapter = (id: number, title: string) => ({ id, title, subtitle: null, version_count: 0 });

function sent(cmd: string) {
	return fakeBridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
}

describe('ChaptersStore', () => {
	it('adds "Chapter N+1" whatever the titles, reloads and opens the new chapter', async () => {
		const list = [chapter(1, 'Prologue'), chapter(2, 'The Storm'), chapter(5, 'Epilogue')];
		fakeBridge.handler = (cmd) => {
			if (cmd === 'add_chapter') {
				list.push(chapter(9, 'Chapter 4'));
				return 9;
			}
			return cmd === 'get_chapters_meta' ? [...list] : null;
		};
		const store = new ChaptersStore();
		await store.load();
		await store.add();
		expect(sent('add_chapter')).toEqual([{ title: 'Chapter 4' }]);
		expect(store.chapters).toHaveLength(4);
		expect(store.activeId).toBe(9);
	});

	it.each([
		['exclude off: the hidden title-as-number flag is sent as false', false, true, false],
		['exclude on: the flag is sent as ticked', true, true, true]
	])('saves the settings dialog, %s', async (_, exclude, asNumber, sentFlag) => {
		const store = new ChaptersStore();
		await store.saveSettings(3, {
			title: '  Prologue ',
			subtitle: ' At sea  ',
			imageId: null,
			excludeFromNumbering: exclude,
			useTitleAsNumber: asNumber
		});
		expect(sent('update_chapter_metadata')).toEqual([
			{
				id: 3,
				title: 'Prologue',
				subtitle: 'At sea',
				chapterImageId: null,
				excludeFromNumbering: exclude,
				useTitleAsNumber: sentFlag
			}
		]);
	});

	it('reloads the stored order after a failed reorder', async () => {
		fakeBridge.handler = (cmd) => {
			if (cmd === 'reorder_chapters') {
				throw 'database is locked';
			}
			return cmd === 'get_chapters_meta' ? [chapter(1, 'A'), chapter(2, 'B')] : null;
		};
		const store = new ChaptersStore();
		await store.reorder([2, 1]);
		expect(store.chapters.map((c) => c.id)).toEqual([1, 2]);
	});

	it('shows no chapter after binning the open one', async () => {
		fakeBridge.handler = (cmd) => (cmd === 'get_chapters_meta' ? [chapter(2, 'B')] : null);
		const store = new ChaptersStore();
		store.select(1);
		await store.remove(1);
		expect(store.activeId).toBeNull();
	});
});
