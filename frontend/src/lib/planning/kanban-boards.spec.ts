import { beforeEach, describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { BOARD_COMMANDS, dropIntoColumn, type BoardCard, type BoardColumn } from './kanban-boards';

const card = (id: number, containerId: number): BoardCard => ({
	id,
	containerId,
	description: `card ${id}`,
	status: '',
	createdAt: ''
});
const col = (id: number, items: BoardCard[]): BoardColumn => ({
	id,
	title: `Column ${id}`,
	items,
	subtitle: '',
	color: '',
	entityType: '',
	aliases: [],
	description: ''
});
const sent = () => fakeBridge.calls.map((c) => [c.cmd, c.args]);

/**
 * Card 5 dragged from column A (1) to position 2 of column B (2): the library finalises B first
 * with the card in its new place, then A without it.
 */
async function dragFiveIntoB(board: keyof typeof BOARD_COMMANDS) {
	const a = col(1, [card(4, 1), card(5, 1), card(6, 1)]);
	const b = col(2, [card(7, 2), card(8, 2), card(9, 2)]);
	const five = a.items[1];
	const commands = BOARD_COMMANDS[board];
	const intoB = dropIntoColumn(commands, b, [b.items[0], b.items[1], five, b.items[2]]);
	const fromA = dropIntoColumn(commands, a, [a.items[0], a.items[2]]);
	await Promise.allSettled([intoB, fromA]);
	return { a, b, intoB, fromA };
}

describe('a card dropped into another column', () => {
	beforeEach(() => fakeBridge.reset());

	it('freeform: the move with the index, then the receiving order; the source sends its own', async () => {
		const { a, b } = await dragFiveIntoB('freeform');
		expect(sent()).toEqual([
			['move_kanban_card', { id: 5, newColumnId: 2, newSortOrder: 2 }],
			['reorder_kanban_cards', { ids: [4, 6] }],
			['reorder_kanban_cards', { ids: [7, 8, 5, 9] }]
		]);
		expect(b.items.map((c) => [c.id, c.containerId])).toEqual([
			[7, 2],
			[8, 2],
			[5, 2],
			[9, 2]
		]);
		expect(a.items.map((c) => c.id)).toEqual([4, 6]);
	});

	it.each([
		[
			'chapters',
			'move_chapter_planning_note',
			{ id: 5, newChapterId: 2 },
			'reorder_chapter_planning_notes'
		],
		['entities', 'move_entity_free_note', { id: 5, newEntityId: 2 }, 'reorder_entity_free_notes']
	] as const)('%s: its move and order commands', async (board, move, args, reorder) => {
		await dragFiveIntoB(board);
		const bCalls = sent().filter(
			(c) => c[0] === move || JSON.stringify(c[1]) === '{"ids":[7,8,5,9]}'
		);
		expect(bCalls).toEqual([
			[move, args],
			[reorder, { ids: [7, 8, 5, 9] }]
		]);
		expect(sent()).toContainEqual([reorder, { ids: [4, 6] }]);
	});

	it('a failing move sends no order for that column and keeps the dropped order', async () => {
		fakeBridge.handler = (cmd) => {
			if (cmd === 'move_kanban_card') {
				throw 'Card not found';
			}
			return null;
		};
		const { b, intoB, fromA } = await dragFiveIntoB('freeform');
		await expect(intoB).rejects.toBe('Card not found');
		await expect(fromA).resolves.toBeUndefined();
		expect(sent().map((c) => c[0])).toEqual(['move_kanban_card', 'reorder_kanban_cards']);
		expect(fakeBridge.calls[1].args).toEqual({ ids: [4, 6] });
		expect(b.items.map((c) => [c.id, c.containerId])).toEqual([
			[7, 2],
			[8, 2],
			[5, 1],
			[9, 2]
		]);
	});

	it('a drop within one column only stores its order', async () => {
		const a = col(1, [card(4, 1), card(5, 1)]);
		await dropIntoColumn(BOARD_COMMANDS.chapters, a, [a.items[1], a.items[0]]);
		expect(sent()).toEqual([['reorder_chapter_planning_notes', { ids: [5, 4] }]]);
	});
});

describe('loading a board', () => {
	beforeEach(() => fakeBridge.reset());

	it('entities: one entity after another, each note text as the card text', async () => {
		fakeBridge.handler = (cmd, args) => {
			if (cmd === 'get_entities') {
				return [
					{
						id: 3,
						name: 'Mara',
						entity_type: 'character',
						color: '#2d6a5e',
						aliases: ['M'],
						description: 'd'
					},
					{ id: 1, name: 'Inn', entity_type: 'place', color: null, aliases: [], description: '' }
				];
			}
			return args.entityId === 3
				? [{ id: 9, entity_id: 3, title: '', text: 'scar', status: 'Done', created_at: 'x' }]
				: [];
		};
		const cols = await BOARD_COMMANDS.entities.load();
		expect(sent().map((c) => c[0])).toEqual([
			'get_entities',
			'get_entity_free_notes',
			'get_entity_free_notes'
		]);
		expect(cols.map((c) => [c.id, c.title, c.color, c.items.map((i) => i.description)])).toEqual([
			[3, 'Mara', '#2d6a5e', ['scar']],
			[1, 'Inn', '', []]
		]);
	});

	it('chapters: notes under their chapters in answered order, others left out', async () => {
		fakeBridge.handler = (cmd) =>
			cmd === 'get_chapters_meta'
				? [
						{ id: 2, title: 'Two', subtitle: 'After' },
						{ id: 1, title: 'One', subtitle: null }
					]
				: [
						{ id: 7, chapter_id: 1, description: 'b', status: '' },
						{ id: 8, chapter_id: 9, description: 'gone', status: '' },
						{ id: 6, chapter_id: 1, description: 'a', status: 'Done' }
					];
		const cols = await BOARD_COMMANDS.chapters.load();
		expect(cols.map((c) => [c.id, c.subtitle, c.items.map((i) => i.id)])).toEqual([
			[2, 'After', []],
			[1, '', [7, 6]]
		]);
	});
});
