import { describe, expect, it, vi } from 'vitest';
import {
	menuItems,
	menuLayout,
	type MenuContext,
	type MenuProvider
} from '$lib/editor/context-menu';
import { entityMenuItems } from '$lib/entities/menu';
import { wordMenuItems } from './menu';

// The menu as the editor builds it: the pane's own items, the entity entries, the word entries.
function menu(ctx: Partial<MenuContext>, openEntity: { id: number; name: string } | null = null) {
	const full: MenuContext = {
		word: 'recieve',
		from: 1,
		to: 8,
		inSelection: false,
		chapterTitle: 'Storm',
		...ctx
	};
	const own: MenuProvider = () => [
		{ label: 'Add a Chapter Note', run: () => {} },
		{ label: 'Add to \u201cStorm\u201d Kanban', run: () => {} }
	];
	const entity: MenuProvider = (c) =>
		entityMenuItems(c, openEntity, {
			onquickadd: () => {},
			onaddtoentitykanban: () => {},
			onaddstatefact: () => {}
		});
	const words: MenuProvider = (c) =>
		wordMenuItems(c, {
			openDialog: () => {},
			openPalettes: () => {},
			addToDictionary: () => Promise.resolve(),
			ignore: () => Promise.resolve()
		});
	return menuLayout(menuItems(full, [own, entity, words])).map((i) =>
		i.divider ? '---' : i.label
	);
}

describe('the editor menu', () => {
	const manuscript = ['Add a Chapter Note', 'Add to \u201cStorm\u201d Kanban'];
	it.each<[string, Partial<MenuContext>, { id: number; name: string } | null, string[]]>([
		[
			'a misspelt word',
			{ isMisspelled: true },
			null,
			[
				'Spelling & Synonyms...',
				'Word Palettes...',
				'Add to dictionary',
				'---',
				'Create entity "recieve"',
				'Ignore "recieve" for spell check',
				'---',
				...manuscript
			]
		],
		[
			'a correct word with an entity open',
			{ word: 'harbour' },
			{ id: 3, name: 'Mara' },
			[
				'Synonyms...',
				'Word Palettes...',
				'---',
				'Create entity "harbour"',
				'Ignore "harbour" for spell check',
				'---',
				...manuscript,
				'Add to \u201cMara\u201d Kanban'
			]
		],
		[
			'an entity mention',
			{ word: 'Mara', mention: { entityId: 3, entityName: 'Mara' } },
			null,
			[
				'Synonyms...',
				'Word Palettes...',
				'---',
				'Ignore "Mara" for spell check',
				'---',
				...manuscript,
				'Set state value for "Mara"'
			]
		],
		[
			'a selection of 60 characters',
			{ word: 'x'.repeat(60), inSelection: true, isMisspelled: true },
			null,
			['Spelling & Synonyms...', 'Word Palettes...', 'Add to dictionary', '---', ...manuscript]
		]
	])('%s', (_name, ctx, open, labels) => {
		expect(menu(ctx, open)).toEqual(labels);
	});

	it('hands the word as shown to the dictionary and the ignore list', async () => {
		const add = vi.fn(() => Promise.resolve());
		const ignore = vi.fn(() => Promise.resolve());
		const items = wordMenuItems(
			{
				word: "O'Brien",
				from: 1,
				to: 8,
				inSelection: false,
				chapterTitle: null,
				isMisspelled: true
			},
			{ openDialog: () => {}, openPalettes: () => {}, addToDictionary: add, ignore }
		);
		await items.find((i) => i.label === 'Add to dictionary')!.run();
		await items.find((i) => i.label.startsWith('Ignore'))!.run();
		expect(add).toHaveBeenCalledWith("O'Brien");
		expect(ignore).toHaveBeenCalledWith("O'Brien");
	});
});
