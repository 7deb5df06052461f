import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { MatterStore } from './matter.svelte';
import { toastStore } from './toasts.svelte';

interface Row {
	id: number;
	page_role: string;
	title: string;
	content: string;
	position: string;
	sort_order: number;
	include_in: string;
	vertical_align: string;
	ebook_metadata_tag: string;
}

const row = (id: number, position: string, sort_order: number, extra: Partial<Row> = {}): Row => ({
	id,
	page_role: 'free-form',
	title: `Page ${id}`,
	content: '',
	position,
	sort_order,
	include_in: 'both',
	vertical_align: 'top',
	ebook_metadata_tag: '',
	...extra
});

/** A small stand-in for the page commands over an in-memory table; `failing` names a command
 *  that answers an error without writing. */
function backEnd(rows: Row[], failing = '') {
	let exclusions: { page_id: number; profile_id: number }[] = [];
	fakeBridge.handler = (cmd, a) => {
		if (cmd === failing) {
			throw 'database is locked';
		}
		switch (cmd) {
			case 'get_format_pages':
				return rows.map((r) => ({ ...r }));
			case 'list_page_exclusions':
				return exclusions;
			case 'get_chapters':
				return [{ id: 1, title: 'Arrival' }];
			case 'update_format_page': {
				const r = rows.find((x) => x.id === a.id)!;
				Object.assign(r, {
					page_role: a.pageRole,
					title: a.title,
					content: a.content,
					position: a.position,
					include_in: a.includeIn,
					vertical_align: a.verticalAlign,
					ebook_metadata_tag: a.ebookMetadataTag
				});
				return null;
			}
			case 'reorder_format_pages':
				(a.ids as number[]).forEach((id, i) => (rows.find((x) => x.id === id)!.sort_order = i));
				return null;
			case 'add_page_exclusion':
				exclusions = [
					...exclusions,
					{ page_id: a.pageId as number, profile_id: a.profileId as number }
				];
				return null;
			case 'remove_page_exclusion':
				exclusions = exclusions.filter(
					(e) => !(e.page_id === a.pageId && e.profile_id === a.profileId)
				);
				return null;
			default:
				return null;
		}
	};
}

const writes = () => fakeBridge.calls.filter((c) => !/^(get_|list_)/.test(c.cmd));

describe('MatterStore', () => {
	beforeEach(() => {
		fakeBridge.reset();
		toastStore.toasts = [];
		vi.spyOn(console, 'error').mockImplementation(() => {});
	});

	it.each([
		['rename', (s: MatterStore) => s.rename(s.pages[0], 'Half title'), 'update_format_page'],
		['reorder', (s: MatterStore) => s.reorder([2, 1]), 'reorder_format_pages'],
		['exclusion', (s: MatterStore) => s.toggleExclusion(1, 9, 9), 'add_page_exclusion'],
		['content', (s: MatterStore) => s.saveContent(s.pages[0], '{}', 'center'), 'update_format_page']
	])(
		'a failed %s write shows an error, reloads what is stored and leaves the preview',
		async (_n, act, cmd) => {
			const rows = [row(1, 'front', 0), row(2, 'front', 1)];
			backEnd(rows, cmd);
			const onChange = vi.fn();
			const store = new MatterStore(onChange);
			await store.load();
			store.pages = [...store.pages].reverse();
			const loads = fakeBridge.calls.filter((c) => c.cmd === 'get_format_pages').length;
			await act(store);
			expect(
				toastStore.toasts.map((t) => [t.type, t.message.includes('database is locked')])
			).toEqual([['error', true]]);
			expect(fakeBridge.calls.filter((c) => c.cmd === 'get_format_pages').length).toBe(loads + 1);
			expect(store.front.map((p) => [p.id, p.title])).toEqual([
				[1, 'Page 1'],
				[2, 'Page 2']
			]);
			expect(onChange).not.toHaveBeenCalled();
		}
	);

	it('writes every field of the page with only the change, then refreshes the preview', async () => {
		const rows = [
			row(4, 'back', 0, {
				content: 'Old',
				vertical_align: 'bottom',
				ebook_metadata_tag: 'glossary'
			})
		];
		backEnd(rows);
		const onChange = vi.fn();
		const store = new MatterStore(onChange);
		await store.load();
		await store.rename(store.pages[0], '  Words  ');
		await store.rename(store.pages[0], 'Words');
		expect(writes().map((c) => c.args)).toEqual([
			{
				id: 4,
				pageRole: 'free-form',
				title: 'Words',
				content: 'Old',
				position: 'back',
				includeIn: 'both',
				verticalAlign: 'bottom',
				ebookMetadataTag: 'glossary'
			}
		]);
		expect(onChange).toHaveBeenCalledTimes(1);
	});

	it('refreshes the preview for an exclusion only in the selected profile', async () => {
		backEnd([row(1, 'front', 0)]);
		const onChange = vi.fn();
		const store = new MatterStore(onChange);
		await store.load();
		await store.toggleExclusion(1, 5, 9);
		expect(store.exclusions).toEqual([{ page_id: 1, profile_id: 5 }]);
		expect(onChange).not.toHaveBeenCalled();
		await store.toggleExclusion(1, 5, 5);
		expect(store.exclusions).toEqual([]);
		expect(onChange).toHaveBeenCalledTimes(1);
	});

	it('moves a tag to another page by clearing and setting, never giving one tag to two pages', async () => {
		backEnd([row(1, 'front', 0, { ebook_metadata_tag: 'copyright' }), row(2, 'front', 1)]);
		const onChange = vi.fn();
		const store = new MatterStore(onChange);
		await store.load();
		await store.setTag(store.pages[0], 'dedication');
		expect(store.pages.map((p) => p.ebook_metadata_tag)).toEqual(['dedication', '']);
		await store.clearTag('dedication');
		await store.setTag(store.pages[1], 'copyright');
		expect(store.pages.map((p) => p.ebook_metadata_tag)).toEqual(['', 'copyright']);
		expect(onChange).not.toHaveBeenCalled();
	});
});
