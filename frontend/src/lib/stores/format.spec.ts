import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { FormatStore } from './format.svelte';

const profile = { id: 7, name: 'Trade', target_type: 'print', trim_width_in: 6, trim_height_in: 9 };

function answer(pages: number) {
	return {
		page_count: pages,
		timing: {
			db_load_ms: 1,
			ydoc_extract_ms: 1,
			markup_build_ms: 1,
			typst_compile_ms: 1,
			total_ms: 4,
			page_count: pages,
			chapter_count: 1,
			markup_len: 1
		},
		section_pages: {},
		depth: { fix_widows: true, widow_max_lines: 3, widows: 0, pages: [] }
	};
}

describe('FormatStore compiles', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
	});
	afterEach(() => vi.useRealTimers());

	it('five triggers within 2 s keep one compile running and one waiting; the last answer shows', async () => {
		let compiles = 0;
		fakeBridge.handler = (cmd) => {
			if (cmd !== 'compile_preview') {
				return null;
			}
			const n = ++compiles;
			// Each compile takes 1.5 s and answers as many pages as its number.
			return new Promise((r) => setTimeout(() => r(answer(n)), 1500));
		};
		const store = new FormatStore();
		store.profiles = [profile as never];
		store.selectedId = 7;
		const version = store.imageVersion;
		for (let i = 0; i < 5; i++) {
			store.refresh();
			await vi.advanceTimersByTimeAsync(400);
		}
		// The first compile ended at 1.5 s with triggers behind it, so its answer was not shown; the
		// second runs and the trigger at 1.6 s waits behind it.
		expect(compiles).toBe(2);
		expect([store.compiling, store.pageCount]).toEqual([true, 0]);
		await vi.advanceTimersByTimeAsync(6000);
		expect(compiles).toBe(3);
		expect([store.compiling, store.pageCount, store.imageVersion]).toEqual([false, 3, version + 1]);
	});

	it('sends the compile at once and comes back to the stored offset with its answer', async () => {
		fakeBridge.handler = (cmd) => {
			if (cmd === 'get_project_setting') {
				return new Promise((r) => setTimeout(() => r('480'), 1000));
			}
			if (cmd === 'compile_preview') {
				return new Promise((r) => setTimeout(() => r(answer(3)), 2000));
			}
			return null;
		};
		const store = new FormatStore();
		store.profiles = [profile as never];
		store.selectedId = 7;
		const offsets: number[] = [];
		store.onCompiled = (offset) => offsets.push(offset);
		store.refresh();
		await vi.advanceTimersByTimeAsync(0);
		expect(fakeBridge.calls.map((c) => c.cmd)).toContain('compile_preview');
		await vi.advanceTimersByTimeAsync(2000);
		expect([store.pageCount, offsets]).toEqual([3, [480]]);
	});

	it('a failed compile keeps its text and drops the pages', async () => {
		fakeBridge.handler = (cmd) =>
			cmd === 'compile_preview' ? Promise.reject('typst: boom') : null;
		const store = new FormatStore();
		store.profiles = [profile as never];
		store.selectedId = 7;
		store.pageCount = 12;
		store.refresh();
		await vi.advanceTimersByTimeAsync(0);
		expect([store.compiling, store.compileError, store.pageCount]).toEqual([
			false,
			'typst: boom',
			0
		]);
	});
});

describe('FormatStore size estimates', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
	});
	afterEach(() => vi.useRealTimers());

	it('shows only the last estimate asked for, and only it ends the waiting', async () => {
		// Each estimate's chapter read takes longer than the one after it: the first asked ends last.
		const delays = [3000, 1000];
		fakeBridge.handler = (cmd) => {
			if (cmd === 'get_chapters') {
				const ms = delays.shift() ?? 0;
				return new Promise((r) => setTimeout(() => r([]), ms));
			}
			return ['get_format_pages', 'list_page_exclusions'].includes(cmd) ? [] : null;
		};
		const store = new FormatStore();
		store.profiles = [{ ...profile, target_type: 'ebook' } as never];
		store.selectedId = 7;
		const first = store.estimateExportSize('none');
		const second = store.estimateExportSize('high');
		await vi.advanceTimersByTimeAsync(1500);
		expect([store.estimating, store.estimate?.compressionLevel]).toEqual([false, 'high']);
		await vi.advanceTimersByTimeAsync(2000);
		expect((await first)?.compressionLevel).toBe('none');
		expect((await second)?.compressionLevel).toBe('high');
		expect([store.estimating, store.estimate?.compressionLevel]).toEqual([false, 'high']);

		// The other way round: the earlier one ending first leaves the later one waiting.
		delays.push(500, 2000);
		void store.estimateExportSize('none');
		void store.estimateExportSize('medium');
		await vi.advanceTimersByTimeAsync(1000);
		expect([store.estimating, store.estimate?.compressionLevel]).toEqual([true, 'high']);
		await vi.advanceTimersByTimeAsync(1500);
		expect([store.estimating, store.estimate?.compressionLevel]).toEqual([false, 'medium']);
	});
});
