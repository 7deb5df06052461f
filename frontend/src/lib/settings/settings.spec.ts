import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import {
	changeSettings,
	getProjectOrder,
	getProjectsDir,
	getSettings,
	listProjects,
	setProjectOrder,
	setProjectsDir
} from './settings';

const FILE = 'AppData:settings.json';
const COPY = 'AppData:settings.unreadable.json';

describe('settings file', () => {
	it('reads as empty without a file, and reading creates none', async () => {
		await expect(getSettings()).resolves.toEqual({});
		await expect(getProjectsDir()).resolves.toBeNull();
		await expect(listProjects()).resolves.toEqual([]);
		expect(fakeBridge.files.size).toBe(0);
		expect(fakeBridge.calls.every((c) => c.cmd === 'ensure_app_data_dir')).toBe(true);
	});

	it('creates the file with one key, 2-space indent and no final newline', async () => {
		await setProjectsDir('/home/a/Novels');
		expect(fakeBridge.files.get(FILE)).toBe('{\n  "projectsDir": "/home/a/Novels"\n}');
	});

	it('keeps unknown keys and their order on a change', async () => {
		fakeBridge.files.set(
			FILE,
			JSON.stringify({ zeta: 1, uiScale: 1.1, projectsDir: '/old' }, null, 2)
		);
		await setProjectsDir('/new');
		await changeSettings({ keySoundVolume: 0.3 });
		expect(fakeBridge.files.get(FILE)).toBe(
			JSON.stringify({ zeta: 1, uiScale: 1.1, projectsDir: '/new', keySoundVolume: 0.3 }, null, 2)
		);
		expect(fakeBridge.files.has(COPY)).toBe(false);
	});

	it.each([
		['malformed', '{'],
		['a list', '[1,2]'],
		['null', 'null']
	])('reads %s as empty and keeps a copy before the next save', async (_, text) => {
		fakeBridge.files.set(FILE, text);
		await expect(getSettings()).resolves.toEqual({});
		expect(fakeBridge.files.has(COPY)).toBe(false);
		await setProjectsDir('/p');
		expect(fakeBridge.files.get(COPY)).toBe(text);
		expect(JSON.parse(fakeBridge.files.get(FILE)!)).toEqual({ projectsDir: '/p' });
	});

	it('fails when ensure_app_data_dir fails', async () => {
		fakeBridge.handler = () => {
			throw 'Permission denied (os error 13)';
		};
		await expect(getSettings()).rejects.toBe('Permission denied (os error 13)');
	});

	it('treats an empty folder as none and a non-list order as empty', async () => {
		fakeBridge.files.set(FILE, JSON.stringify({ projectsDir: '', projectOrder: 'c.tlw' }));
		await expect(getProjectsDir()).resolves.toBeNull();
		await expect(getProjectOrder()).resolves.toEqual([]);
		await setProjectOrder(['b.tlw']);
		await expect(getProjectOrder()).resolves.toEqual(['b.tlw']);
	});
});

describe('listProjects', () => {
	const dir = '/home/a/Novels';

	async function list(names: string[], projectOrder?: unknown) {
		fakeBridge.files.set(FILE, JSON.stringify({ projectsDir: dir, projectOrder }));
		fakeBridge.dirs.set(dir, names);
		return (await listProjects()).map((p) => p.filename);
	}

	it.each([
		[
			'alphabetical by title without an order',
			['c.tlw', 'a.tlw', 'b.tlw'],
			undefined,
			['a.tlw', 'b.tlw', 'c.tlw']
		],
		[
			'unordered first, then the saved order',
			['b.tlw', 'a.tlw', 'c.tlw'],
			['c.tlw', 'a.tlw'],
			['b.tlw', 'c.tlw', 'a.tlw']
		],
		[
			'a deleted file in the order is ignored',
			['a.tlw', 'b.tlw'],
			['gone.tlw', 'b.tlw', 'a.tlw'],
			['b.tlw', 'a.tlw']
		],
		[
			'a name listed twice keeps its last place',
			['a.tlw', 'b.tlw'],
			['a.tlw', 'b.tlw', 'a.tlw'],
			['b.tlw', 'a.tlw']
		],
		['an order that is text counts as none', ['b.tlw', 'a.tlw'], 'b.tlw', ['a.tlw', 'b.tlw']],
		['an empty order counts as none', ['b.tlw', 'a.tlw'], [], ['a.tlw', 'b.tlw']],
		[
			'only names ending in .tlw',
			['story.tlw', 'story.tlw-wal', 'story.tlw-shm', 'notes.txt', 'OLD.TLW', 'backups'],
			undefined,
			['story.tlw']
		]
	])('%s', async (_, names, order, expected) => {
		expect(await list(names, order)).toEqual(expected);
	});

	it('sorts titles by the locale collation', async () => {
		expect(await list(['Zed.tlw', 'apple.tlw', 'Émile.tlw'])).toEqual([
			'apple.tlw',
			'Émile.tlw',
			'Zed.tlw'
		]);
	});

	it('makes entries from the file name', async () => {
		fakeBridge.files.set(FILE, JSON.stringify({ projectsDir: dir }));
		fakeBridge.dirs.set(dir, ['a.tlw-old.tlw']);
		await expect(listProjects()).resolves.toEqual([
			{
				id: 'a.tlw-old.tlw',
				filename: 'a.tlw-old.tlw',
				filepath: `${dir}/a.tlw-old.tlw`,
				title: 'a.tlw-old'
			}
		]);
	});

	it('gives an empty list when the folder cannot be listed', async () => {
		fakeBridge.files.set(FILE, JSON.stringify({ projectsDir: '/elsewhere' }));
		await expect(listProjects()).resolves.toEqual([]);
	});
});
