// Every store of a window that holds records of the open project starts empty in the next one, and
// what a store still had to write reaches the project it was made in, before the next one opens.
import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { openProject, type Book, type Chapter, type Entity } from '$lib/api';
import { workspace } from './workspace.svelte';
import { entitiesStore } from './entities.svelte';
import { chaptersStore } from './chapters.svelte';
import { entityMarks } from './entity-marks.svelte';
import { seriesStore } from './series.svelte';
import { wordTools } from './word-tools.svelte';
import { projectStore } from './project.svelte';
import { familyShared } from '$lib/familytree/shared.svelte';
import { usedSides } from '$lib/flowcharts/card-sides.svelte';

const elizabeth = { id: 1, name: 'Elizabeth', entity_type: 'character' } as Entity;
const book = { id: 1, title: 'Pride', sort_order: 0, chapter_count: 1, created_at: '' } as Book;
const chapter = { id: 4, title: 'Chapter 1', content: [] } as unknown as Chapter;

/** A back end that records, for every command, the project open when it ran. */
function backEnd() {
	let open = '';
	const log: { project: string; cmd: string; args: Record<string, unknown> }[] = [];
	fakeBridge.handler = (cmd, args) => {
		if (cmd === 'open_project') {
			open = String(args.filepath);
		}
		log.push({ project: open, cmd, args });
		if (cmd === 'get_active_sprint') {
			return null;
		}
		return null;
	};
	return log;
}

const STORES: [string, () => void, () => unknown, unknown][] = [
	[
		'workspace (tabs, chapter, counts, panel, jot pad)',
		() => {
			workspace.tabs = [4, 5];
			workspace.activeId = 4;
			workspace.chapter = chapter;
			workspace.counts = { 4: 120 };
			workspace.panel.tab = 'notes';
			workspace.jotPad = 'Netherfield';
			workspace.loaded = true;
		},
		() => [
			workspace.tabs,
			workspace.activeId,
			workspace.chapter,
			workspace.counts,
			workspace.panel.tab,
			workspace.jotPad,
			workspace.loaded
		],
		[[], null, null, {}, 'entities', '', false]
	],
	[
		'entities (list, mention totals, open entity)',
		() => {
			entitiesStore.entities = [elizabeth];
			entitiesStore.mentionTotals = { 4: 3 };
			entitiesStore.openEntity = { id: 1, name: 'Elizabeth' };
		},
		() => [entitiesStore.entities, entitiesStore.mentionTotals, entitiesStore.openEntity],
		[[], {}, null]
	],
	[
		'chapters',
		() => {
			chaptersStore.chapters = [chapter];
			chaptersStore.activeId = 4;
		},
		() => [chaptersStore.chapters, chaptersStore.activeId],
		[[], null]
	],
	[
		'entity marks and the selected state marker',
		() => {
			entityMarks.markerPairs = [[9, 1]];
			entityMarks.selectedStateMarkerId = 9;
			entityMarks.pendingName = 'Darcy';
			entityMarks.focusRequest = { n: 1, id: 1, stateTab: true, stateId: 9 };
		},
		() => [
			entityMarks.markerPairs,
			entityMarks.selectedStateMarkerId,
			entityMarks.pendingName,
			entityMarks.focusRequest
		],
		[[], null, null, null]
	],
	[
		'family tree panels',
		() => {
			familyShared.activeTreeName = 'Bennets';
			familyShared.charactersCount = 5;
			familyShared.ready = true;
			familyShared.leftPanelOpen = true;
		},
		() => [
			familyShared.activeTreeName,
			familyShared.ready,
			familyShared.charactersCount,
			familyShared.leftPanelOpen
		],
		[null, false, null, false]
	],
	[
		'flow chart card sides',
		() => usedSides.update([{ source: 'n1', sourceHandle: 'right' }] as never),
		() => usedSides.of('n1').size,
		0
	],
	[
		'word tools (dialog, palette panel)',
		() => {
			wordTools.dialog = { word: 'ardent' } as never;
			wordTools.panelShown = true;
		},
		() => [wordTools.dialog, wordTools.panelShown],
		[null, false]
	],
	[
		'series dialog',
		() => {
			seriesStore.books = [book];
			seriesStore.activeId = 1;
			seriesStore.seriesName = 'Pride';
		},
		() => [seriesStore.books, seriesStore.activeId, seriesStore.seriesName],
		[[], null, '']
	],
	[
		'project frame (books, active book)',
		() => {
			projectStore.books = [book];
			projectStore.activeBook = book;
			projectStore.loaded = true;
		},
		() => [projectStore.books, projectStore.activeBook, projectStore.loaded],
		[[], null, false]
	]
];

describe('a project change', () => {
	it.each(STORES)('clears the %s', async (_name, fill, read, empty) => {
		backEnd();
		await openProject('/p/a.tlw');
		fill();
		expect(read()).not.toEqual(empty);
		await openProject('/p/b.tlw');
		expect(read()).toEqual(empty);
	});

	it('writes the pending jot pad and panel state to A before B opens', async () => {
		const log = backEnd();
		await openProject('/p/a.tlw');
		workspace.loaded = true;
		// The panel state is written only once it was read for this project.
		(workspace as unknown as { panelLoaded: boolean }).panelLoaded = true;
		workspace.jotChanged('<p>Netherfield</p>');
		workspace.panel.tab = 'notes';
		workspace.panelChanged();
		await openProject('/p/b.tlw');
		const writes = log.filter((l) => l.cmd === 'set_project_setting');
		expect(writes.map((l) => l.project)).not.toContain('/p/b.tlw');
		expect(writes.find((l) => l.args.key === 'jot_pad')?.args.value).toBe('<p>Netherfield</p>');
		expect(String(writes.find((l) => l.args.key === 'panel_view_state')?.args.value)).toContain(
			'"notes"'
		);
		expect(log.at(-1)).toMatchObject({ project: '/p/b.tlw', cmd: 'open_project' });
		expect(workspace.jotPad).toBe('');
	});
});
