import { describe, expect, it } from 'vitest';
import type { ImportResult } from '$lib/api/records';
import { fakeBridge } from '../../test/fake-bridge';
import { PROJECT_SHOWN_MESSAGE, realCommands } from '$lib/import/create';
import { ImportStore } from './import.svelte';

const answer = (method: string): ImportResult => ({
	blocks: ['Chapter 1', 'a', 'b', 'c'].map((text) => ({
		text,
		runs: [],
		style: 'Normal',
		pageBreakBefore: false,
		isHeading: false
	})),
	breaks: [{ blockIndex: 0, source: 'pattern', title: 'Chapter 1' }],
	method: method === 'auto' ? 'pattern' : method,
	format: 'docx'
});

function parses(): unknown[] {
	return fakeBridge.calls.filter((c) => c.cmd === 'parse_import_file').map((c) => c.args.method);
}

describe('ImportStore', () => {
	it('reads the file of the address, with the title from its name', async () => {
		fakeBridge.handler = (cmd, args) =>
			cmd === 'parse_import_file' ? answer(String(args.method)) : null;
		const store = new ImportStore(realCommands);
		await store.start('/m/The Long Road.DOCX');
		expect([store.title, store.method, store.format, store.loading]).toEqual([
			'The Long Road',
			'pattern',
			'docx',
			false
		]);
		expect(fakeBridge.calls[0]).toEqual({
			cmd: 'parse_import_file',
			args: { path: '/m/The Long Road.DOCX', method: 'auto' }
		});
	});

	it('shows the back end’s text of a failed reading, and "No file specified" without a path', async () => {
		fakeBridge.handler = () => {
			throw 'not a valid docx (zip): not a zip archive';
		};
		const store = new ImportStore(realCommands);
		await store.start('/m/x.docx');
		expect([store.error, store.loading]).toEqual([
			'not a valid docx (zip): not a zip archive',
			false
		]);
		const none = new ImportStore(realCommands);
		await none.start('');
		expect(none.error).toBe('No file specified');
		expect(parses()).toEqual(['auto']);
	});

	it('asks before a new method drops manual breaks, and keeps everything when declined', async () => {
		fakeBridge.handler = (cmd, args) =>
			cmd === 'parse_import_file' ? answer(String(args.method)) : null;
		const store = new ImportStore(realCommands);
		await store.start('/m/a.odt');
		store.addBreak(2);
		await store.chooseMethod('heading');
		expect(store.pendingMethod).toBe('heading');
		await store.answerMethodQuestion(false);
		expect([store.pendingMethod, store.breaks.length, parses()]).toEqual([null, 2, ['auto']]);
		await store.chooseMethod('blank_lines');
		await store.answerMethodQuestion(true);
		expect([store.method, store.breaks.length, parses()]).toEqual([
			'blank_lines',
			1,
			['auto', 'blank_lines']
		]);
	});

	it('keeps only the latest of two readings', async () => {
		const pending: ((v: ImportResult) => void)[] = [];
		fakeBridge.handler = (cmd) =>
			cmd === 'parse_import_file' ? new Promise((resolve) => pending.push(resolve)) : null;
		const store = new ImportStore(realCommands);
		store.path = '/m/a.docx';
		const first = store.parse('heading');
		const second = store.parse('pattern');
		await Promise.resolve();
		pending[1](answer('pattern'));
		await second;
		pending[0](answer('heading'));
		await first;
		expect([store.method, store.loading]).toEqual(['pattern', false]);
	});

	it('shows a refused creation as its message alone, a failed one as a failure', async () => {
		fakeBridge.handler = (cmd, args) =>
			cmd === 'parse_import_file' ? answer(String(args.method)) : null;
		const refused = new ImportStore({ ...realCommands, mainShowsProject: async () => true });
		await refused.start('/m/a.docx');
		await refused.create();
		const failing = new ImportStore({
			...realCommands,
			mainShowsProject: async () => false,
			getProjectsDir: async () => null
		});
		await failing.start('/m/a.docx');
		await failing.create();
		expect([refused.message, refused.busy, failing.message, failing.busy]).toEqual([
			PROJECT_SHOWN_MESSAGE,
			false,
			'Import failed: No projects directory configured',
			false
		]);
	});
});
