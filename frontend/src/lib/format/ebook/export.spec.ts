import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../../test/fake-bridge';
import { exportEbook } from './export';

const shown = vi.hoisted(() => [] as { message: string; type: string }[]);
vi.mock('$lib/stores/toasts.svelte', () => ({
	showToast: (message: string, type = 'info') => shown.push({ message, type })
}));

const source = async () => ({
	profile: { id: 1 },
	chapters: [],
	pages: [],
	exclusions: []
});

const issue = (level: string, n: number) => ({
	level,
	code: `code-${n}`,
	file: 'OEBPS/content.opf',
	message: `message ${n}`
});

interface Setup {
	issues?: unknown[];
	path?: string | null;
	exportFails?: string;
	writeFails?: string;
	title?: string;
}

function answer(setup: Setup) {
	fakeBridge.handler = (cmd) => {
		switch (cmd) {
			case 'get_active_book':
				return { id: 1, title: setup.title ?? 'My Book' };
			case 'export_epub':
				if (setup.exportFails) {
					throw setup.exportFails;
				}
				return [80, 75, 3, 4];
			case 'validate_epub_bytes':
				return setup.issues ?? [];
			case 'plugin:dialog|save':
				return setup.path === undefined ? '/home/a/out/My Book.epub' : setup.path;
			case 'plugin:fs|write_file':
				if (setup.writeFails) {
					throw setup.writeFails;
				}
				return null;
			default:
				return null;
		}
	};
}

async function run(setup: Setup) {
	fakeBridge.calls = [];
	answer(setup);
	const state = { exporting: false, exportError: null as string | null };
	await exportEbook(state, source, 'balanced');
	const written = fakeBridge.calls.filter((c) => c.cmd === 'plugin:fs|write_file');
	return { state, written, messages: shown.splice(0).map((t) => `${t.type}: ${t.message}`) };
}

beforeEach(() => {
	fakeBridge.reset();
	shown.length = 0;
	vi.spyOn(console, 'error').mockImplementation(() => {});
	vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('the EPUB export', () => {
	it('saves a clean book with its toast, asking with the title as file name', async () => {
		const { state, written, messages } = await run({});
		expect(written).toHaveLength(1);
		expect(written[0].args.path).toBe('/home/a/out/My Book.epub');
		expect(messages).toEqual(['success: EPUB exported to My Book.epub']);
		expect(state).toEqual({ exporting: false, exportError: null });
		const request = fakeBridge.calls.find((c) => c.cmd === 'export_epub')?.args.request as Record<
			string,
			unknown
		>;
		expect([request.author, request.compression_level]).toEqual(['Unknown Author', 'balanced']);
		const save = fakeBridge.calls.find((c) => c.cmd === 'plugin:dialog|save')?.args.options;
		expect(save).toEqual({
			title: 'Save EPUB',
			defaultPath: 'My Book.epub',
			filters: [{ name: 'EPUB', extensions: ['epub'] }]
		});
	});

	it('reports validation errors and still offers the file', async () => {
		const four = await run({
			issues: [1, 2, 3, 4].map((n) => issue('error', n)).concat(issue('warning', 9))
		});
		expect(four.state.exportError).toBe(
			'Validation failed (4 errors): code-1: message 1 | code-2: message 2 | code-3: message 3 (+1 more)'
		);
		expect(four.written).toHaveLength(1);
		expect(four.messages).toEqual([
			'error: EPUB validation failed — 4 errors. See console for details.',
			'error: EPUB saved (with errors) to My Book.epub'
		]);
		const one = await run({ issues: [issue('error', 1)] });
		expect(one.state.exportError).toBe('Validation failed (1 error): code-1: message 1');
		expect(one.messages[0]).toBe(
			'error: EPUB validation failed — 1 error. See console for details.'
		);
	});

	it('tells of warnings only, then saves normally', async () => {
		const { state, messages } = await run({ issues: [issue('warning', 1)] });
		expect(messages).toEqual([
			'info: EPUB exported with 1 warning',
			'success: EPUB exported to My Book.epub'
		]);
		expect(state.exportError).toBeNull();
	});

	it('writes nothing on a cancelled dialog, and reports failures of the back end and the write', async () => {
		const cancelled = await run({ path: null, title: '' });
		expect(cancelled.written).toEqual([]);
		expect(cancelled.messages).toEqual([]);
		expect(
			(
				fakeBridge.calls.find((c) => c.cmd === 'plugin:dialog|save')?.args.options as {
					defaultPath: string;
				}
			).defaultPath
		).toBe('Untitled.epub');

		const refused = await run({ exportFails: 'No chapters to export' });
		expect(refused.state.exportError).toBe('No chapters to export');
		expect(refused.messages).toEqual(['error: EPUB export failed: No chapters to export']);
		expect(fakeBridge.calls.some((c) => c.cmd === 'plugin:dialog|save')).toBe(false);

		const unwritable = await run({ writeFails: 'Permission denied' });
		expect(unwritable.state).toEqual({ exporting: false, exportError: 'Permission denied' });
		expect(unwritable.messages).toEqual(['error: EPUB export failed: Permission denied']);
	});

	it('ignores a click while an export runs', async () => {
		answer({});
		const state = { exporting: true, exportError: 'old' };
		await exportEbook(state, source, 'none');
		expect(fakeBridge.calls).toEqual([]);
		expect(state.exportError).toBe('old');
	});
});
