import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeBridge } from '../../test/fake-bridge';
import SearchPanel from '$lib/components/search/SearchPanel.svelte';
import type { Entity } from '$lib/api/records';

const entity = (id: number, name: string, color: string, aliases: string[] = []): Entity => ({
	id,
	name,
	entity_type: 'character',
	description: '',
	color,
	visible: true,
	aliases,
	subtitle: '',
	age: '',
	primary_photo_id: null,
	sort_order: id,
	created_at: '',
	updated_at: '',
	custom_fields: '{}'
});

function setup(subTab: string, entities: Entity[] = []) {
	const ongotochapter = vi.fn();
	const onreplace = vi.fn(
		async (_chapterId: number, _text: string, _position: number, _replacement: string) => true
	);
	const view = render(SearchPanel, { entities, subTab, ongotochapter, onreplace });
	return { ...view, ongotochapter, onreplace };
}

async function search(placeholder: string, query: string): Promise<void> {
	const field = screen.getByPlaceholderText(placeholder);
	await fireEvent.input(field, { target: { value: query } });
	await fireEvent.keyDown(field, { key: 'Enter' });
}

describe('text search results', () => {
	it('count matches and chapters, mark matched texts as text, and jump on a click', async () => {
		const r = (chapter_id: number, matched_text: string, context: string, match_count: number) => ({
			chapter_id,
			chapter_title: `Chapter ${chapter_id}`,
			matched_text,
			context,
			anchor: '',
			char_position: 7,
			match_count
		});
		fakeBridge.handler = () => ({
			total_matches: 3,
			results: [
				r(5, 'Tom & <b>Jo</b>', 'said tom & <b>jo</b> there', 2),
				r(3, 'Tom & <b>Jo</b>', 'and Tom & <b>Jo</b> again', 1)
			]
		});
		const { container, ongotochapter } = setup('text');
		await search('Search manuscript...', 'Tom & <b>Jo</b>');
		await screen.findByText('3 matches across 2 chapters');
		const headers = [...container.querySelectorAll('.chapter-block header')];
		expect(headers.map((h) => h.textContent?.replace(/\s+/g, ' ').trim())).toEqual([
			'Chapter 5 2',
			'Chapter 3 1'
		]);
		const marks = [...container.querySelectorAll('.hit mark')].map((m) => m.textContent);
		expect(marks).toEqual(['tom & <b>jo</b>', 'Tom & <b>Jo</b>']);
		expect(container.querySelector('.hit b')).toBeNull();
		const first = screen.getAllByTitle('Jump to this match')[0];
		expect(first.textContent?.trim()).toBe('“...said tom & <b>jo</b> there...”');
		await fireEvent.click(first);
		expect(ongotochapter).toHaveBeenCalledWith(5, 'Tom & <b>Jo</b>', 7);
	});

	it('shows "No results found." for a failed search, with the error in the console only', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		fakeBridge.handler = () => {
			throw 'Invalid search pattern: missing closing parenthesis';
		};
		setup('text');
		await fireEvent.click(screen.getByText('.* Regex'));
		expect(screen.getByText('Pattern Search')).toBeTruthy();
		await search('Search manuscript...', 'walk(ed');
		await screen.findByText('No results found.');
		expect(error).toHaveBeenCalledWith(
			'Text search failed:',
			'Invalid search pattern: missing closing parenthesis'
		);
		expect(screen.queryByText(/Invalid search pattern/)).toBeNull();
	});
});

describe('relationship results', () => {
	it('mark both entities in their colours and fold a long middle', async () => {
		const mara = entity(1, 'Mara', '#c0392b', ['the Captain']);
		const keeper = entity(2, 'Keeper', '#2980b9');
		fakeBridge.handler = () => [
			{
				chapter_id: 9,
				chapter_title: 'Storm',
				lead_in: 'Mara saw ',
				middle: 'x'.repeat(1234),
				lead_out: 'the keeper wave',
				entity_a_match: 'Mara',
				entity_b_match: 'keeper',
				distance: 1240,
				char_position: 3
			},
			{
				chapter_id: 9,
				chapter_title: 'Storm',
				lead_in: 'The Captain alone',
				middle: '',
				lead_out: '',
				entity_a_match: 'The Captain',
				entity_b_match: '',
				distance: 0,
				char_position: 80
			}
		];
		const { container, ongotochapter } = setup('relationship', [mara, keeper]);
		const [a, b] = screen.getAllByRole('combobox');
		await fireEvent.change(a, { target: { value: '1' } });
		await fireEvent.change(b, { target: { value: '2' } });
		await fireEvent.click(screen.getByRole('button', { name: /Search/ }));
		await screen.findByText('2 results');
		expect(screen.getAllByText('1,240 chars apart')).toHaveLength(1);
		const marks = [...container.querySelectorAll('mark.entity-mark')].map((m) => [
			m.textContent,
			(m as HTMLElement).style.color,
			(m as HTMLElement).style.backgroundColor
		]);
		const red = ['rgb(192, 57, 43)', 'rgba(192, 57, 43, 0.19)'];
		expect(marks).toEqual([
			['Mara', ...red],
			['keeper', 'rgb(41, 128, 185)', 'rgba(41, 128, 185, 0.19)'],
			['The Captain', ...red]
		]);
		await fireEvent.click(screen.getByText('~~ 1,234 chars ~~'));
		expect(container.textContent).toContain('x'.repeat(1234));
		await fireEvent.click(screen.getByText('collapse'));
		expect(container.textContent).not.toContain('x'.repeat(1234));
		expect(screen.getAllByText(/~~/)).toHaveLength(1);
		await fireEvent.click(screen.getAllByTitle('Jump')[1]);
		expect(ongotochapter).toHaveBeenCalledWith(9, 'The Captain', 80);
	});
});

describe('the find and replace review', () => {
	it('previews, replaces, confirms the rest and ends with "Done."', async () => {
		const r = (char_position: number) => ({
			chapter_id: 1,
			chapter_title: 'One',
			matched_text: 'cat',
			context: 'a cat sat',
			anchor: '',
			char_position,
			match_count: 3
		});
		fakeBridge.handler = () => ({ total_matches: 3, results: [r(2), r(20), r(40)] });
		const { container, onreplace } = setup('replace');
		expect(container.textContent).toContain('Enter text to find and a replacement, then click');
		await fireEvent.input(screen.getByPlaceholderText('Text to find...'), {
			target: { value: 'cat' }
		});
		await fireEvent.input(screen.getByPlaceholderText('Replacement text...'), {
			target: { value: 'dog' }
		});
		await fireEvent.click(screen.getByRole('button', { name: /Find matches/ }));
		await screen.findByText('Match 1 of 3');
		expect(screen.getByText('0 replaced · 0 skipped')).toBeTruthy();
		const previews = [...container.querySelectorAll('.preview')].map((p) => p.textContent?.trim());
		expect(previews).toEqual(['a cat sat', 'a dog sat']);
		expect((screen.getByPlaceholderText('Text to find...') as HTMLInputElement).disabled).toBe(
			true
		);

		await fireEvent.click(screen.getByRole('button', { name: 'Replace' }));
		await screen.findByText('Match 1 of 2');
		await fireEvent.click(screen.getByText('Replace all remaining'));
		expect(screen.getByText('Replace remaining 2?')).toBeTruthy();
		await fireEvent.click(screen.getByRole('button', { name: 'Yes' }));
		await screen.findByText('Done.');
		expect(screen.getByText('3 replaced · 0 skipped')).toBeTruthy();
		expect(onreplace.mock.calls.map((c) => c[2])).toEqual([2, 20, 40]);
		await waitFor(() => expect(screen.getByRole('button', { name: /Find matches/ })).toBeTruthy());
	});
});
