import { tick } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import CardDialog from '$lib/components/planning/CardDialog.svelte';
import KanbanColumn from '$lib/components/planning/KanbanColumn.svelte';
import type { BoardColumn } from '$lib/planning/kanban-boards';
import { fakeBridge } from '../../test/fake-bridge';
import { stateWait } from '../../test/waits';
import { KanbanStore } from './kanban.svelte';

const until = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true), stateWait);

/** A board element that records where it is told to scroll; `x` is where it stands. */
function boardView() {
	const view = {
		x: 0,
		scrolls: [] as number[],
		offset: () => view.x,
		prepare: async () => {},
		scrollTo: (x: number) => {
			view.scrolls.push(x);
			view.x = x;
		},
		centre: () => {},
		scrollToEnd: async () => {},
		settled: async () => {}
	};
	return view;
}

describe('the kanban board', () => {
	it('opens at its stored place, and a reload after a card change leaves it where it stands', async () => {
		// Once the board is open its reloads answer when the test lets them, as a busy back end does.
		let hold = false;
		let answer = () => {};
		fakeBridge.handler = (cmd) => {
			switch (cmd) {
				case 'get_project_setting':
					return JSON.stringify({ board: 'freeform', scroll: { freeform: 300 } });
				case 'get_kanban_columns':
					return [{ id: 1, title: 'Ideas' }];
				case 'get_all_kanban_cards': {
					const cards = [{ id: 7, column_id: 1, description: 'Gulls' }];
					return hold ? new Promise((r) => (answer = () => r(cards))) : cards;
				}
				default:
					return 7;
			}
		};
		const kanban = new KanbanStore();
		const view = boardView();
		kanban.attach(view);
		await kanban.mount(null);
		expect(view.x).toBe(300);

		hold = true;
		for (const change of [
			() => kanban.deleteCard(kanban.columns[0].items[0]),
			() => {
				kanban.openNewCard(1);
				return kanban.createCard('Tide tables');
			}
		]) {
			const done = change();
			await until(() => fakeBridge.calls.at(-1)?.cmd === 'get_all_kanban_cards');
			// Scrolled while the board reloads: by the author, or to bring a button into view.
			view.x += 120;
			answer();
			await done;
			expect(kanban.loading).toBe(false);
		}
		expect(view.x).toBe(540);
	});
});

describe('the kanban fields', () => {
	it('have the focus as soon as they show, so that no key or click of the author is taken from them', async () => {
		const kanban = new KanbanStore();
		const column = { id: 1, title: 'Ideas', items: [] } as unknown as BoardColumn;
		render(KanbanColumn, { column, board: 'freeform', kanban, statuses: [], onpill: () => {} });
		await fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
		expect(document.activeElement).toBe(screen.getByDisplayValue('Ideas'));

		render(CardDialog, {
			show: true,
			isNew: true,
			onCreate: () => {},
			onSave: () => {},
			onDelete: () => {},
			onClose: () => {}
		});
		await tick();
		expect(document.activeElement).toBe(screen.getByPlaceholderText('Write your note...'));
	});
});
