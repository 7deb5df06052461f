import { describe, expect, it } from 'vitest';
import type { Palette, WordGroup, WordGroupDetail } from '$lib/api';
import { fakeBridge } from '../../test/fake-bridge';
import {
	PalettesManager,
	emptyManagerState,
	previousHeadings,
	type DeletionKind,
	type EditKind
} from './manager';

const palette = (p: Partial<Palette>): Palette => ({
	id: 1,
	name: 'P',
	description: null,
	is_system: false,
	is_active: true,
	sort_order: 0,
	group_count: 0,
	entry_count: 0,
	created_at: '2026-01-01 00:00:00',
	...p
});
const group = (g: Partial<WordGroup>): WordGroup => ({
	id: 10,
	palette_id: 2,
	name: 'G',
	description: null,
	sort_order: 0,
	entry_count: 0,
	...g
});

const STARTER = palette({ id: 1, name: 'Starter', is_system: true, entry_count: 900 });
const MOODS = palette({ id: 2, name: 'Moods', sort_order: 1, entry_count: 2 });
const FEAR = group({ id: 10, name: 'Fear', description: 'Being afraid', entry_count: 2 });
const JOY = group({ id: 11, name: 'Joy', sort_order: 1 });
/** Fear: "dread" outside any section, "shiver" under "Body". */
const FEAR_DETAIL: WordGroupDetail = {
	group: FEAR,
	sections: [{ id: 100, group_id: 10, name: 'Body', sort_order: 0 }],
	entries: [
		{ id: 1, group_id: 10, section_id: null, word: 'dread', sort_order: 0 },
		{ id: 2, group_id: 10, section_id: 100, word: 'shiver', sort_order: 1 }
	]
};
const JOY_DETAIL: WordGroupDetail = { group: JOY, sections: [], entries: [] };

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

/** The palette commands answered from the small fixture above, with replacements per test. */
function backend(over: Answers = {}): void {
	const answers: Answers = {
		get_palettes: () => [STARTER, MOODS],
		get_word_groups: () => [FEAR, JOY],
		get_word_group: (a) =>
			a.id === 10 ? FEAR_DETAIL : { ...JOY_DETAIL, group: { ...JOY, id: a.id } },
		get_all_section_names: () => ['Body', 'Mind', 'Voice'],
		create_palette: () => palette({ id: 3, name: 'Ideas' }),
		copy_palette: () => palette({ id: 4, name: 'Starter (Copy)' }),
		create_word_group: () => group({ id: 12, name: 'Hope' }),
		add_section: (a) => ({ id: 101, group_id: a.groupId, name: a.name, sort_order: 1 })
	};
	fakeBridge.handler = (cmd, args) => {
		const answer = over[cmd] ?? answers[cmd];
		return answer ? answer(args) : null;
	};
}

const sent = () => fakeBridge.calls.map((c) => [c.cmd, c.args] as const);
const REFRESH = [
	['get_word_groups', { paletteId: 2 }],
	['get_word_group', { id: 10 }],
	['get_palettes', {}]
] as const;

/** A started manager with "Moods" and its group "Fear" selected, and no call recorded yet. */
async function ready(over: Answers = {}, confirmAnswer = true) {
	backend(over);
	const failures: string[] = [];
	const questions: string[] = [];
	const m = new PalettesManager(emptyManagerState(), {
		confirm: async (text) => {
			questions.push(text);
			return confirmAnswer;
		},
		fail: (_err, action) => failures.push(action)
	});
	await m.start();
	await m.selectPalette(MOODS);
	await m.selectGroup(FEAR);
	fakeBridge.calls = [];
	return { m, s: m.state, failures, questions };
}

describe('PalettesManager actions', () => {
	it('shows the list on start, then drops the loading text; a failed first list keeps it', async () => {
		backend();
		const m = new PalettesManager(emptyManagerState(), {
			confirm: async () => true,
			fail: () => {}
		});
		await m.start();
		expect(sent()).toEqual([['get_palettes', {}]]);
		expect([m.state.loading, m.state.palettes.map((p) => p.name)]).toEqual([
			false,
			['Starter', 'Moods']
		]);

		backend({
			get_palettes: () => {
				throw 'disk I/O error';
			}
		});
		const broken = new PalettesManager(emptyManagerState(), {
			confirm: async () => true,
			fail: () => {}
		});
		await broken.start();
		expect(broken.state.loading).toBe(true);
	});

	it.each<[string, (m: PalettesManager) => Promise<void> | void, unknown[]]>([
		[
			'switch',
			(m) => m.toggle(MOODS),
			[
				['toggle_palette', { id: 2, active: false }],
				['get_palettes', {}]
			]
		],
		['select a palette', (m) => m.selectPalette(STARTER), [['get_word_groups', { paletteId: 1 }]]],
		['select a group', (m) => m.selectGroup(JOY), [['get_word_group', { id: 11 }]]],
		[
			'create a palette',
			(m) => {
				m.openNewPalette();
				m.state.newPalette.name = '  Ideas ';
				return m.createPalette();
			},
			[
				['create_palette', { name: 'Ideas', description: null }],
				['get_palettes', {}],
				['get_word_groups', { paletteId: 2 }],
				['get_word_group', { id: 10 }],
				['get_word_groups', { paletteId: 3 }]
			]
		],
		[
			'copy the built-in palette',
			(m) => {
				m.openCopy(STARTER);
				return m.copyPalette();
			},
			[
				['copy_palette', { id: 1, newName: 'Starter (Copy)' }],
				['get_palettes', {}],
				['get_word_groups', { paletteId: 2 }],
				['get_word_group', { id: 10 }],
				['get_word_groups', { paletteId: 4 }]
			]
		],
		[
			'add a group',
			(m) => {
				m.openNewGroup();
				m.state.newGroup.name = ' Hope ';
				return m.createGroup();
			},
			[
				['create_word_group', { paletteId: 2, name: 'Hope', description: null }],
				['get_word_groups', { paletteId: 2 }],
				['get_word_group', { id: 10 }],
				['get_word_group', { id: 12 }]
			]
		],
		['choose a new heading', (m) => m.chooseSection('new'), [['get_all_section_names', {}]]],
		[
			'reuse a previous heading',
			(m) => m.usePreviousHeading('Mind'),
			[
				['add_section', { groupId: 10, name: 'Mind' }],
				['get_word_group', { id: 10 }]
			]
		]
	])('%s sends its commands in order', async (_, act, expected) => {
		const { m } = await ready();
		await act(m);
		expect(sent()).toEqual(expected);
	});

	it('selects what it creates and copies, with the forms closed and emptied', async () => {
		const { m, s } = await ready({
			get_palettes: () => [STARTER, MOODS, palette({ id: 3, name: 'Ideas' })]
		});
		m.openNewPalette();
		s.newPalette.name = 'Ideas';
		await m.createPalette();
		expect([s.selected?.id, s.selectedGroupId, s.newPalette]).toEqual([
			3,
			null,
			{ open: false, name: '' }
		]);

		m.openCopy(STARTER);
		expect(s.copy).toEqual({ sourceId: 1, name: 'Starter (Copy)' });
		await m.copyPalette();
		expect([s.selected?.id, s.copy]).toEqual([4, null]);

		await m.selectPalette(MOODS);
		m.openNewGroup();
		s.newGroup.name = 'Hope';
		await m.createGroup();
		expect([s.selectedGroupId, s.newGroup]).toEqual([12, { open: false, name: '' }]);
	});

	it.each([
		[
			'Create',
			(m: PalettesManager) => (
				m.openNewPalette(),
				(m.state.newPalette.name = '   '),
				m.createPalette()
			)
		],
		[
			'Copy',
			(m: PalettesManager) => (m.openCopy(MOODS), (m.state.copy!.name = ' \t'), m.copyPalette())
		],
		[
			'Add',
			(m: PalettesManager) => (m.openNewGroup(), (m.state.newGroup.name = '  '), m.createGroup())
		]
	])('"%s" with a name of spaces sends nothing and keeps the form open', async (_, act) => {
		const { m, s } = await ready();
		await act(m);
		expect(sent()).toEqual([]);
		expect([s.newPalette.open || s.copy !== null || s.newGroup.open]).toEqual([true]);
	});

	it('deletes a palette only after the question is answered yes, and clears its selection', async () => {
		const no = await ready({}, false);
		await no.m.deletePalette(MOODS);
		expect(no.questions).toEqual(['Delete "Moods" and all its groups/words?']);
		expect(sent()).toEqual([]);
		expect(no.s.selected?.id).toBe(2);

		const yes = await ready();
		await yes.m.deletePalette(MOODS);
		expect(sent()).toEqual([
			['delete_palette', { id: 2 }],
			['get_palettes', {}]
		]);
		expect([yes.s.selected, yes.s.selectedGroupId, yes.s.detail]).toEqual([null, null, null]);

		await yes.m.deletePalette(STARTER);
		expect(yes.questions).toHaveLength(1);
	});
});

describe('PalettesManager inline edits', () => {
	it.each<[string, EditKind, number, string, unknown[]]>([
		[
			'a new group name',
			'group-name',
			10,
			' Dread ',
			[['update_word_group', { id: 10, name: 'Dread', description: 'Being afraid' }]]
		],
		['an unchanged group name', 'group-name', 10, ' Fear ', []],
		['an empty group name', 'group-name', 10, '  ', []],
		[
			'a description',
			'description',
			10,
			' Cold ',
			[['update_word_group', { id: 10, name: 'Fear', description: 'Cold' }]]
		],
		[
			'an empty description',
			'description',
			10,
			' \n ',
			[['update_word_group', { id: 10, name: 'Fear', description: null }]]
		],
		['a section name', 'section', 100, ' Mind ', [['rename_section', { id: 100, name: 'Mind' }]]],
		['an empty section name', 'section', 100, '', []],
		['a word', 'word', 1, ' terror ', [['update_word_entry', { id: 1, word: 'terror' }]]],
		['an empty word', 'word', 1, '   ', []]
	])(
		'saving %s sends what it must, closes the edit and refreshes',
		async (_, kind, id, text, expected) => {
			const { m, s } = await ready();
			m.startEdit(kind, id, 'old');
			s.edit!.text = text;
			await m.saveEdit();
			expect(sent()).toEqual([...expected, ...REFRESH]);
			expect(s.edit).toBeNull();
		}
	);

	it('starting an edit drops a pending deletion, and asking for one closes the edit', async () => {
		const { m, s } = await ready();
		m.askDelete('word', 1);
		m.startEdit('word', 2, 'shiver');
		expect([s.pending, s.edit?.id]).toEqual([null, 2]);
		m.askDelete('section', 100);
		expect([s.edit, s.pending]).toEqual([null, { kind: 'section', id: 100 }]);
		await m.selectGroup(JOY);
		expect([s.edit, s.pending]).toEqual([null, null]);
	});
});

describe('PalettesManager deletions', () => {
	it.each<[DeletionKind, number, unknown[]]>([
		[
			'group',
			10,
			[
				['delete_word_group', { id: 10 }],
				['get_word_groups', { paletteId: 2 }],
				['get_palettes', {}]
			]
		],
		[
			'description',
			10,
			[['update_word_group', { id: 10, name: 'Fear', description: null }], ...REFRESH]
		],
		['section', 100, [['delete_section', { id: 100 }], ...REFRESH]],
		['word', 2, [['remove_word_entry', { id: 2 }], ...REFRESH]]
	])('confirming a %s deletion sends its commands', async (kind, id, expected) => {
		const { m, s } = await ready();
		m.askDelete(kind, id);
		await m.confirmDelete();
		expect(sent()).toEqual(expected);
		expect(s.pending).toBeNull();
		expect(s.selectedGroupId).toBe(kind === 'group' ? null : 10);
	});

	it('a cancelled deletion sends nothing', async () => {
		const { m, s } = await ready();
		m.askDelete('word', 2);
		m.cancelDelete();
		await m.confirmDelete();
		expect([sent(), s.pending]).toEqual([[], null]);
	});
});

describe('PalettesManager word form', () => {
	it('adds the whole text, two lines included, as one entry and keeps the section choice', async () => {
		const { m, s } = await ready();
		await m.chooseSection(100);
		s.wordForm.words = '  cold sweat\nracing heart \n';
		await m.addWords();
		expect(sent()).toEqual([
			['add_word_entries', { groupId: 10, sectionId: 100, words: ['cold sweat\nracing heart'] }],
			...REFRESH
		]);
		expect([s.wordForm.words, s.wordForm.section]).toEqual(['', 100]);
	});

	it('adds a new heading first, then the words under it, and makes it the choice', async () => {
		const { m, s } = await ready({
			get_word_group: () => ({
				...FEAR_DETAIL,
				sections: [...FEAR_DETAIL.sections, { id: 101, group_id: 10, name: 'Voice', sort_order: 1 }]
			})
		});
		await m.chooseSection('new');
		s.wordForm.heading = ' Voice ';
		s.wordForm.words = 'a whisper';
		fakeBridge.calls = [];
		await m.addWords();
		expect(sent()).toEqual([
			['add_section', { groupId: 10, name: 'Voice' }],
			['add_word_entries', { groupId: 10, sectionId: 101, words: ['a whisper'] }],
			...REFRESH
		]);
		expect([s.wordForm.section, s.wordForm.heading]).toEqual([101, '']);
	});

	it.each([
		['an empty text', 'none', '', '   '],
		['a new heading left empty', 'new', '  ', 'a whisper']
	] as const)('sends nothing for %s', async (_, choice, heading, words) => {
		const { m, s } = await ready();
		await m.chooseSection(choice);
		fakeBridge.calls = [];
		s.wordForm.heading = heading;
		s.wordForm.words = words;
		await m.addWords();
		expect(sent()).toEqual([]);
		expect(s.wordForm.words).toBe(words);
	});

	it('falls back to "No section nesting" when the chosen section disappears', async () => {
		let sections = FEAR_DETAIL.sections;
		const { m, s } = await ready({
			get_word_group: (a) => (a.id === 10 ? { ...FEAR_DETAIL, sections } : JOY_DETAIL)
		});
		await m.chooseSection(100);
		sections = [];
		m.askDelete('section', 100);
		await m.confirmDelete();
		expect(s.wordForm.section).toBe('none');

		sections = FEAR_DETAIL.sections;
		await m.selectGroup(FEAR);
		await m.chooseSection(100);
		await m.selectGroup(JOY);
		expect(s.wordForm.section).toBe('none');
	});

	it('suggests the previous headings less the shown group own, in the order received', async () => {
		const { m, s } = await ready();
		await m.chooseSection('new');
		expect(previousHeadings(s)).toEqual(['Mind', 'Voice']);
		s.wordForm.heading = 'Min';
		await m.usePreviousHeading('Mind');
		expect([s.wordForm.section, s.wordForm.heading]).toEqual([101, '']);
	});
});

describe('PalettesManager read-only and failures', () => {
	it('changes nothing of the built-in palette', async () => {
		const { m, s } = await ready();
		await m.selectPalette(STARTER);
		await m.selectGroup(group({ id: 10, palette_id: 1 }));
		fakeBridge.calls = [];
		m.openNewGroup();
		s.newGroup.name = 'Hope';
		await m.createGroup();
		m.startEdit('word', 1, 'terror');
		await m.saveEdit();
		m.askDelete('word', 1);
		await m.confirmDelete();
		s.wordForm.words = 'more';
		await m.addWords();
		expect(sent()).toEqual([]);
	});

	it.each<
		[
			string,
			string,
			(m: PalettesManager) => Promise<void>,
			(s: PalettesManager['state']) => unknown,
			unknown
		]
	>([
		[
			'a failed save keeps the edit open with its text',
			'update_word_entry',
			async (m) => {
				m.startEdit('word', 1, 'terror');
				await m.saveEdit();
			},
			(s) => s.edit,
			{ kind: 'word', id: 1, text: 'terror' }
		],
		[
			'a failed creation keeps the form and its name',
			'create_palette',
			async (m) => {
				m.openNewPalette();
				m.state.newPalette.name = 'Ideas';
				await m.createPalette();
			},
			(s) => s.newPalette,
			{ open: true, name: 'Ideas' }
		],
		[
			'a failed word addition keeps the text',
			'add_word_entries',
			async (m) => {
				m.state.wordForm.words = 'chill';
				await m.addWords();
			},
			(s) => [s.wordForm.words, s.detail?.entries.length],
			['chill', 2]
		],
		[
			'a failed group deletion keeps the group shown',
			'delete_word_group',
			async (m) => {
				m.askDelete('group', 10);
				await m.confirmDelete();
			},
			(s) => [s.selectedGroupId, s.pending],
			[10, { kind: 'group', id: 10 }]
		]
	])('%s', async (_, failing, act, read, expected) => {
		const { m, s, failures } = await ready({
			[failing]: () => {
				throw 'database is locked';
			}
		});
		await act(m);
		expect(read(s)).toEqual(expected);
		expect(failures).toHaveLength(1);
		expect(sent().map(([cmd]) => cmd)).toEqual([failing]);
	});
});
