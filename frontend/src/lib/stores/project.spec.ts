import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { ProjectStore } from './project.svelte';

const book = { id: 1, title: 'Winter', sort_order: 0, chapter_count: 2, created_at: '' };

function projectsFolder(names: string[]): void {
	fakeBridge.files.set('AppData:settings.json', JSON.stringify({ projectsDir: '/p' }));
	fakeBridge.dirs.set('/p', names);
}

const opened = () => fakeBridge.calls.filter((c) => c.cmd === 'open_project').map((c) => c.args);

describe('ProjectStore.open', () => {
	it.each([
		['../novel.tlw', '"../novel.tlw" is not a project file name'],
		['notes.txt', '"notes.txt" is not a project file (.tlw)'],
		['missing.tlw', 'There is no project file "missing.tlw" in the projects folder.']
	])('refuses %s without opening anything', async (name, error) => {
		projectsFolder(['novel.tlw']);
		const store = new ProjectStore();
		expect(await store.open(name)).toBe('failed');
		expect(store.error).toBe(error);
		expect(store.loaded).toBe(false);
		expect(opened()).toEqual([]);
	});

	it('shows the failure of open_project instead of loading forever', async () => {
		projectsFolder(['junk.tlw']);
		fakeBridge.handler = (cmd) => {
			if (cmd === 'open_project') {
				throw 'file is not a database';
			}
			return null;
		};
		const store = new ProjectStore();
		expect(await store.open('junk.tlw')).toBe('failed');
		expect(store.error).toBe('Could not open the manuscript: file is not a database');
	});

	it('opens a file of the folder and loads its books', async () => {
		projectsFolder(['novel.tlw']);
		fakeBridge.handler = (cmd) =>
			cmd === 'list_books' ? [book] : cmd === 'get_active_book' ? book : null;
		const store = new ProjectStore();
		expect(await store.open('novel.tlw')).toBe('opened');
		expect(opened()).toEqual([{ filepath: '/p/novel.tlw' }]);
		// The frame shows the active book's title, not the file's name.
		expect([store.loaded, store.title, store.activeBook?.title]).toEqual([
			true,
			'Winter',
			'Winter'
		]);
	});

	it('sends the window home without a projects folder', async () => {
		expect(await new ProjectStore().open('novel.tlw')).toBe('no-folder');
	});
});
