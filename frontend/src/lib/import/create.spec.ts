import { describe, expect, it } from 'vitest';
import type { DetectedBreak, ImportBlock } from '$lib/api/records';
import { failureText } from '$lib/api/errors';
import { createChapterDoc, destroyChapterDoc } from '$lib/editor/chapter-doc';
import { fakeBridge } from '../../test/fake-bridge';
import { readerText } from '../../test/ydoc-fixtures';
import { HELD_MESSAGES, type RunKind } from '$lib/library/run-guard';
import {
	createImportedProject,
	ImportRefused,
	importRefusal,
	NO_ANSWER_MESSAGE,
	PROJECT_SHOWN_MESSAGE,
	realCommands,
	type Progress
} from './create';

const DIR = '/home/a/Novels';
const block = (text: string, isHeading = false): ImportBlock => ({
	text,
	runs: [],
	style: 'Normal',
	pageBreakBefore: false,
	isHeading
});
const brk = (blockIndex: number, title: string): DetectedBreak => ({
	blockIndex,
	source: 'heading',
	title
});
const blocks = [
	block('One', true),
	block('First text.'),
	block('Two', true),
	block('Second text.'),
	block('Three', true),
	block('Third text.')
];
const breaks = [brk(0, 'One'), brk(2, 'Two'), brk(4, 'Three')];

/** The back end as the creation sees it: a projects folder, chapter ids from 1, commands failing. */
function backEnd({
	folder = [] as string[],
	failOn = [] as string[],
	dir = DIR as string | null
} = {}) {
	if (dir) {
		fakeBridge.files.set('AppData:settings.json', JSON.stringify({ projectsDir: dir }));
		fakeBridge.dirs.set(dir, folder);
	}
	let nextId = 1;
	const stored = new Map<number, Uint8Array>();
	fakeBridge.handler = (cmd, args) => {
		const step = `${cmd} ${String(args.title ?? args.id ?? args.filepath ?? args.path ?? '')}`;
		if (cmd === 'open_project') {
			// The back end makes the file first; a later step of the open may still fail.
			folder.push(String(args.filepath).split('/').at(-1)!);
		}
		if (failOn.includes(step)) {
			throw step.startsWith('delete') ? 'Permission denied' : 'database or disk is full';
		}
		if (cmd === 'delete_project_file') {
			folder.splice(folder.indexOf(String(args.path).split('/').at(-1)!), 1);
		} else if (cmd === 'add_chapter') {
			return nextId++;
		} else if (cmd === 'get_active_book') {
			return { id: 1, title: 'the-long-road' };
		} else if (cmd === 'update_chapter_content') {
			stored.set(Number(args.id), args.content as Uint8Array);
		}
		return null;
	};
	return { folder, stored };
}

const project = (cmd: string) =>
	fakeBridge.calls
		.filter((c) => !['ensure_app_data_dir', 'get_active_book'].includes(c.cmd))
		.map((c) => `${c.cmd} ${String(c.args.filepath ?? c.args.path ?? c.args.title ?? c.args.id)}`)
		.filter((line) => line.startsWith(cmd) || cmd === '');

/** What the other windows say: the main window's view (null: no answer), the runs going on. */
interface Windows {
	mainShows?: boolean | null;
	/** Runs of other windows before the question, and after it. */
	runs?: RunKind[];
	runsAfterQuestion?: RunKind[];
	/** Runs of other windows told before this one's start (the shell's one order). */
	runsBefore?: RunKind[];
}

function run(title: string, list = breaks, windows: Windows = {}) {
	const seen: Progress[] = [];
	const { mainShows = false, runs = [], runsAfterQuestion = runs, runsBefore = [] } = windows;
	let asked = false;
	const cmds = {
		...realCommands,
		repaint: async () => {},
		mainShowsProject: async () => {
			asked = true;
			return mainShows;
		},
		otherRuns: () => (asked ? runsAfterQuestion : runs),
		runsBefore: () => (asked ? runsBefore : [])
	};
	const done = createImportedProject({ title, blocks, breaks: list }, cmds, (p) => seen.push(p));
	return { done, seen };
}

function textOf(bytes: Uint8Array): string {
	const { doc, fragment } = createChapterDoc(bytes);
	const text = readerText(fragment);
	destroyChapterDoc(doc);
	return text;
}

describe('importRefusal', () => {
	it.each([
		{ title: '   ', list: breaks, want: 'Please enter a project title.' },
		{ title: 'Road', list: [], want: 'No chapter breaks defined.' },
		{ title: ' Road ', list: breaks, want: null }
	])('$title with $list.length breaks: $want', ({ title, list, want }) => {
		expect(importRefusal({ title, breaks: list })).toBe(want);
	});
});

describe('createImportedProject', () => {
	it('creates the file, one chapter per break with its document, tells the main window and closes', async () => {
		const { folder, stored } = backEnd();
		const { done, seen } = run('  The Long Road ');
		await expect(done).resolves.toBe('the-long-road.tlw');
		expect(project('')).toEqual([
			`open_project ${DIR}/the-long-road.tlw`,
			// The book carries the title as entered, the file the slug.
			'rename_book The Long Road',
			'add_chapter One',
			'update_chapter_content 1',
			'add_chapter Two',
			'update_chapter_content 2',
			'add_chapter Three',
			'update_chapter_content 3'
		]);
		expect([...stored.entries()].map(([id, bytes]) => [id, textOf(bytes)])).toEqual([
			[1, 'First text.'],
			[2, 'Second text.'],
			[3, 'Third text.']
		]);
		expect(seen.map((p) => `${p.status} ${p.done}/${p.total}`)).toEqual([
			'Creating project… 0/3',
			'One 1/3',
			'Two 2/3',
			'Three 3/3',
			'Done! 3/3'
		]);
		// The run is over before the main window refreshes its list and the window closes.
		expect(fakeBridge.emitted).toEqual([
			{ label: '*', event: 'import-run-started', payload: { title: '  The Long Road ' } },
			{ label: '*', event: 'import-run-ended', payload: { title: '  The Long Road ' } },
			{ label: 'main', event: 'projects-changed', payload: { filename: 'the-long-road.tlw' } }
		]);
		expect(fakeBridge.closed).toEqual(['main']);
		expect(folder).toEqual(['the-long-road.tlw']);
	});

	it('goes on when the other creation of the same instant was told after its own start', async () => {
		backEnd();
		const { done } = run('The Long Road', breaks, {
			runsAfterQuestion: ['create'],
			runsBefore: []
		});
		await expect(done).resolves.toBe('the-long-road.tlw');
	});

	it('names a title without latin letters or digits like every new project', async () => {
		backEnd({ folder: ['other.tlw'] });
		await expect(run('Война и мир').done).resolves.toBe('untitled.tlw');
		expect(project('open_project')).toEqual([`open_project ${DIR}/untitled.tlw`]);
	});

	const OPEN = `open_project ${DIR}/the-long-road.tlw`;
	const REMOVE = `delete_project_file ${DIR}/the-long-road.tlw`;
	it.each([
		{
			name: 'an existing file is refused before anything is opened',
			folder: ['the-long-road.tlw'],
			error: 'A project file named the-long-road.tlw already exists',
			left: ['the-long-road.tlw']
		},
		{
			name: 'without a projects folder nothing is made',
			dir: null,
			error: 'No projects directory configured',
			left: []
		},
		{
			name: 'a failure at the third chapter removes the new file',
			folder: ['kept.tlw'],
			failOn: ['add_chapter Three'],
			error: 'database or disk is full',
			left: ['kept.tlw']
		},
		{
			name: 'a failed open removes the file it made',
			failOn: [OPEN],
			error: 'database or disk is full',
			left: []
		},
		{
			name: 'a removal that fails too is told, with the file',
			failOn: ['update_chapter_content 2', REMOVE],
			error:
				'database or disk is full (the unfinished project the-long-road.tlw could not be removed: Permission denied)',
			left: ['the-long-road.tlw']
		}
	])('$name', async ({ folder = [], dir = DIR, failOn = [], error, left }) => {
		const state = backEnd({ folder: [...folder], dir, failOn });
		const text = await run('The Long Road').done.then(() => 'resolved', failureText);
		expect(text).toBe(error);
		expect(state.folder).toEqual(left);
		expect(fakeBridge.emitted.map((e) => e.event)).toEqual([
			'import-run-started',
			'import-run-ended'
		]);
		expect(fakeBridge.closed).toEqual([]);
	});

	// Opening the new file would switch the project another window reads and saves through.
	it.each([
		{
			name: 'an analysis in another window: refused before anything is told',
			windows: { runs: ['analysis'] as RunKind[] },
			message: HELD_MESSAGES.analysis,
			told: []
		},
		{
			name: 'another import window creating: refused before anything is told',
			windows: { runs: ['import'] as RunKind[] },
			message: HELD_MESSAGES.import,
			told: []
		},
		{
			name: 'a project open in the main window',
			windows: { mainShows: true },
			message: PROJECT_SHOWN_MESSAGE,
			told: ['import-run-started', 'import-run-ended']
		},
		{
			name: 'no answer from the main window',
			windows: { mainShows: null },
			message: NO_ANSWER_MESSAGE,
			told: ['import-run-started', 'import-run-ended']
		},
		{
			name: 'an analysis that started while the main window was asked',
			windows: { runsAfterQuestion: ['analysis'] as RunKind[] },
			message: HELD_MESSAGES.analysis,
			told: ['import-run-started', 'import-run-ended']
		},
		{
			name: 'a creation of the home page told before this import in the same instant',
			windows: {
				runsAfterQuestion: ['create'] as RunKind[],
				runsBefore: ['create'] as RunKind[]
			},
			message: HELD_MESSAGES.create,
			told: ['import-run-started', 'import-run-ended']
		}
	])('$name', async ({ windows, message, told }) => {
		const state = backEnd({ folder: ['kept.tlw'] });
		const refusal = await run('The Long Road', breaks, windows).done.then(
			() => null,
			(err: unknown) => err
		);
		expect(refusal).toBeInstanceOf(ImportRefused);
		expect((refusal as Error).message).toBe(message);
		expect(project('')).toEqual([]);
		expect(state.folder).toEqual(['kept.tlw']);
		expect(fakeBridge.emitted.map((e) => e.event)).toEqual(told);
		expect(fakeBridge.closed).toEqual([]);
	});
});
