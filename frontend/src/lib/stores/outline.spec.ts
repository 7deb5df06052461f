import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { OutlineStore } from './outline.svelte';

const saves = () =>
	fakeBridge.calls.filter((c) => c.cmd.startsWith('update_') || c.cmd === 'reorder_chapters');

function chapter(id: number, extra: Record<string, unknown> = {}) {
	return {
		id,
		title: `Chapter ${id}`,
		subtitle: null,
		chapter_image_id: null,
		status: '',
		synopsis: '',
		word_count_target: null,
		exclude_from_numbering: false,
		use_title_as_number: false,
		...extra
	};
}

describe('OutlineStore', () => {
	let failing: string | null;

	beforeEach(() => {
		fakeBridge.reset();
		failing = null;
		fakeBridge.handler = (cmd) => {
			if (cmd === failing) {
				throw 'no answer';
			}
			switch (cmd) {
				case 'get_chapters_meta':
					return [chapter(1), chapter(2, { chapter_image_id: 5, exclude_from_numbering: true })];
				case 'get_all_chapter_word_counts':
					return [[1, 120]];
				case 'get_project_setting':
					return 'Polished#112233;broken';
				case 'get_entities':
					return [{ id: 3, entity_type: 'place' }];
				case 'scan_all_chapters':
					return [
						{
							chapter_id: 2,
							total: 4,
							entity_counts: [{ entity_id: 3, entity_name: 'Quay', color: '', count: 4 }]
						}
					];
				default:
					return null;
			}
		};
		vi.spyOn(console, 'error').mockImplementation(() => {});
	});

	afterEach(() => {
		vi.useRealTimers();
	});

	it('loads the five answers together, keeping the well-formed custom statuses', async () => {
		const store = new OutlineStore();
		await store.load();
		expect(store.loading).toBe(false);
		expect(store.chapters.map((c) => c.id)).toEqual([1, 2]);
		expect(store.wordCounts[1]).toBe(120);
		expect(store.statuses.list).toEqual([{ name: 'Polished', color: '#112233' }]);
		expect(store.mentions[2].place.map((m) => m.name)).toEqual(['Quay']);
	});

	it.each(['get_chapters_meta', 'scan_all_chapters', 'get_project_setting'])(
		'a failed %s leaves the page as it was',
		async (cmd) => {
			const store = new OutlineStore();
			await store.load();
			failing = cmd;
			await store.load();
			expect(store.chapters.map((c) => c.id)).toEqual([1, 2]);
			expect(store.statuses.list).toHaveLength(1);
			expect(store.loading).toBe(false);
			expect(console.error).toHaveBeenCalledWith('[outline] load failed:', expect.anything());
		}
	);

	it('saves status, synopsis and target once, 400 ms after the last change', async () => {
		const store = new OutlineStore();
		await store.load();
		vi.useFakeTimers();
		store.setSynopsis(1, 'A');
		await vi.advanceTimersByTimeAsync(300);
		store.setSynopsis(1, 'At sea');
		store.typeTarget(1, '12.7');
		store.typeTarget(2, '-5');
		await vi.advanceTimersByTimeAsync(399);
		expect(saves()).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(saves().map((c) => c.args)).toEqual([
			{ id: 1, status: 'Outline', synopsis: 'At sea', wordCountTarget: 12 },
			{ id: 2, status: 'Outline', synopsis: '', wordCountTarget: 0 }
		]);
		expect(store.chapters[0].word_count_target).toBe(12);
		expect(store.targetText(store.chapters[0])).toBe('12');
	});

	it('saves at once when the target field is left, and an empty target as null', async () => {
		const store = new OutlineStore();
		await store.load();
		vi.useFakeTimers();
		store.typeTarget(1, '');
		store.commitTarget(1);
		await vi.advanceTimersByTimeAsync(0);
		expect(saves().map((c) => c.args)).toEqual([
			{ id: 1, status: 'Outline', synopsis: '', wordCountTarget: null }
		]);
		// The running timer still saves the same values again.
		await vi.advanceTimersByTimeAsync(400);
		expect(saves()).toHaveLength(2);
	});

	it('flushes pending saves for the window close', async () => {
		const store = new OutlineStore();
		await store.load();
		vi.useFakeTimers();
		store.setStatus(2, 'Draft');
		await store.saves.flush();
		expect(saves().map((c) => c.args)).toEqual([
			{ id: 2, status: 'Draft', synopsis: '', wordCountTarget: null }
		]);
		await vi.advanceTimersByTimeAsync(1000);
		expect(saves()).toHaveLength(1);
	});

	it('renames with the image and numbering flags unchanged; blank or same titles send nothing', async () => {
		const store = new OutlineStore();
		await store.load();
		await store.rename(2, '   ');
		await store.rename(2, 'Chapter 2');
		await store.rename(2, '  Landfall ');
		await store.setSubtitle(1, '');
		await store.setSubtitle(2, 'Dawn');
		await store.setSubtitle(2, '');
		expect(saves().map((c) => [c.cmd, c.args])).toEqual([
			[
				'update_chapter_metadata',
				expect.objectContaining({
					id: 2,
					title: 'Landfall',
					subtitle: '',
					chapterImageId: 5,
					excludeFromNumbering: true,
					useTitleAsNumber: false
				})
			],
			['update_chapter_metadata', expect.objectContaining({ id: 2, subtitle: 'Dawn' })],
			['update_chapter_metadata', expect.objectContaining({ id: 2, subtitle: '' })]
		]);
	});

	it('moves a chapter and sends the whole order; nothing beyond either end', async () => {
		const store = new OutlineStore();
		await store.load();
		await store.move(1, -1);
		await store.move(1, 1);
		expect(store.chapters.map((c) => c.id)).toEqual([2, 1]);
		expect(saves().map((c) => [c.cmd, c.args])).toEqual([['reorder_chapters', { ids: [2, 1] }]]);
	});
});
