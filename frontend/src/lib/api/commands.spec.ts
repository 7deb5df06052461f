import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as api from './index';
import { fakeBridge } from '../../test/fake-bridge';
import { generate } from '../../../scripts/gen-commands.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(
	readFileSync(join(here, '../../../../src/lib/command_table.json'), 'utf8')
);

/** The one command call a function made, as {cmd, args}. Byte arrays reach the bridge as
 *  Uint8Array, which it carries compactly and the dispatcher reads as a list of numbers. */
async function sent(call: () => Promise<unknown>) {
	fakeBridge.calls = [];
	await call();
	expect(fakeBridge.calls).toHaveLength(1);
	return fakeBridge.calls[0];
}

describe('generated command functions', () => {
	it('has one function per command but the four without one, under its camel-case name', () => {
		const fns = api as unknown as Record<string, unknown>;
		const missing = table.commands
			.map((c: { name: string }) => c.name)
			.filter((n: string) => !['close_project', 'export_pdf', 'debug_spell_check'].includes(n))
			.map((n: string) =>
				n === 'delete_project_file'
					? 'deleteProject'
					: n === 'list_chapter_versions'
						? 'getChapterVersions'
						: n.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase())
			)
			.filter((f: string) => typeof fns[f] !== 'function');
		expect(missing).toEqual([]);
		expect(fns.getChaptersMeta).toBeTypeOf('function');
		expect(fns.closeProject).toBeUndefined();
		expect(fns.exportPdf).toBeUndefined();
		expect(fns.debugSpellCheck).toBeUndefined();
	});

	it('is up to date with the table', () => {
		const onDisk = readFileSync(join(here, 'commands.ts'), 'utf8');
		expect(onDisk).toBe(generate(table).text);
	});

	it('sends each key in table order and optional values left out as null', async () => {
		expect(await sent(() => api.addAlias(4, 'Bob'))).toEqual({
			cmd: 'add_alias',
			args: { entityId: 4, alias: 'Bob' }
		});
		expect(await sent(() => api.createPalette('Moods'))).toEqual({
			cmd: 'create_palette',
			args: { name: 'Moods', description: null }
		});
		expect(await sent(() => api.addWordEntry(1, undefined, 'gloom'))).toEqual({
			cmd: 'add_word_entry',
			args: { groupId: 1, sectionId: null, word: 'gloom' }
		});
		expect(await sent(() => api.deleteProject('/p/a.tlw'))).toEqual({
			cmd: 'delete_project_file',
			args: { path: '/p/a.tlw' }
		});
		expect(await sent(() => api.getChapterVersions(7))).toEqual({
			cmd: 'list_chapter_versions',
			args: { chapterId: 7 }
		});
	});
});

describe('defaults and conversions', () => {
	it.each([
		[
			'textSearch with a query alone',
			() => api.textSearch('x'),
			'text_search',
			{
				query: 'x',
				caseSensitive: false,
				wholeWord: false,
				useRegex: false,
				fuzzy: false,
				mergeNearby: true
			}
		],
		[
			'textSearch passing null',
			() => api.textSearch('x', true, false, false, false, null),
			'text_search',
			{
				query: 'x',
				caseSensitive: true,
				wholeWord: false,
				useRegex: false,
				fuzzy: false,
				mergeNearby: null
			}
		],
		[
			'dialogueSearch',
			() => api.dialogueSearch('y'),
			'dialogue_search',
			{ query: 'y', caseSensitive: false, wholeWord: false, useRegex: false, fuzzy: false }
		],
		['detectEntities()', () => api.detectEntities(), 'detect_entities', { minCount: 3 }],
		['detectEntities(null)', () => api.detectEntities(null), 'detect_entities', { minCount: null }],
		[
			'findSimilarPhrases()',
			() => api.findSimilarPhrases(),
			'find_similar_phrases',
			{ minWords: 5, minSimilarity: 0.6 }
		],
		[
			'wordFrequency()',
			() => api.wordFrequency(),
			'word_frequency',
			{ minLength: 4, minCount: 2, windowSize: null }
		],
		['getDailyStats()', () => api.getDailyStats(), 'get_daily_stats', { days: 365 }],
		[
			'resolveEntityStateAt',
			() => api.resolveEntityStateAt(1, 2),
			'resolve_entity_state_at',
			{ entityId: 1, targetChapterId: 2, targetSectionIndex: 0 }
		],
		[
			'setProjectSetting 5',
			() => api.setProjectSetting('k', 5),
			'set_project_setting',
			{ key: 'k', value: '5' }
		],
		[
			'setProjectSetting null',
			() => api.setProjectSetting('k', null),
			'set_project_setting',
			{ key: 'k', value: 'null' }
		],
		[
			'setBookSetting true',
			() => api.setBookSetting('book:1:x', true),
			'set_book_setting',
			{ key: 'book:1:x', value: 'true' }
		],
		[
			'createEntity name and type',
			() => api.createEntity('Ann', 'character'),
			'create_entity',
			{ name: 'Ann', entityType: 'character', description: '', color: null }
		],
		[
			'createEntity empty colour',
			() => api.createEntity('Ann', 'character', 'd', ''),
			'create_entity',
			{ name: 'Ann', entityType: 'character', description: 'd', color: null }
		],
		[
			'addStateMarkerEntityRef left out',
			() => api.addStateMarkerEntityRef(1, 2),
			'add_state_marker_entity_ref',
			{ markerId: 1, refEntityId: 2, refActive: true }
		],
		[
			'addStateMarkerEntityRef false',
			() => api.addStateMarkerEntityRef(1, 2, false),
			'add_state_marker_entity_ref',
			{ markerId: 1, refEntityId: 2, refActive: false }
		],
		[
			'addStateMarkerValue missing',
			() => api.addStateMarkerValue(1),
			'add_state_marker_value',
			{ markerId: 1, factKey: '', factValue: '' }
		],
		[
			'updateStateMarkerValue null',
			() => api.updateStateMarkerValue(1, null, 'v'),
			'update_state_marker_value',
			{ id: 1, factKey: '', factValue: 'v' }
		],
		[
			'updateStateMarkerNote',
			() => api.updateStateMarkerNote(3),
			'update_state_marker_note',
			{ id: 3, note: '' }
		],
		[
			'updateKanbanCardStatus',
			() => api.updateKanbanCardStatus(3, null),
			'update_kanban_card_status',
			{ id: 3, status: '' }
		],
		[
			'addEntityNote chapter 0',
			() => api.addEntityNote(1, 0, [1], [2]),
			'add_entity_note',
			{ entityId: 1, chapterId: null, yStart: [1], yEnd: [2] }
		],
		[
			'logWritingActivity no chapter',
			() => api.logWritingActivity(undefined, 10, 100, 3),
			'log_writing_activity',
			{ chapterId: null, chapterWords: 10, manuscriptWords: 100, wordsDelta: 3 }
		],
		['addComment', () => api.addComment(9), 'add_comment', { chapterId: 9, noteText: '' }],
		[
			'addEntityPhoto',
			() => api.addEntityPhoto(1, 2),
			'add_entity_photo',
			{ entityId: 1, imageId: 2, caption: '' }
		],
		[
			'updateChapterMetadata',
			() => api.updateChapterMetadata(1, 'T', '', null),
			'update_chapter_metadata',
			{
				id: 1,
				title: 'T',
				subtitle: '',
				chapterImageId: null,
				excludeFromNumbering: false,
				useTitleAsNumber: false
			}
		],
		[
			'updateFormatPage',
			() => api.updateFormatPage(1, 'dedication', 'D', 'c', 'front', 'both'),
			'update_format_page',
			{
				id: 1,
				pageRole: 'dedication',
				title: 'D',
				content: 'c',
				position: 'front',
				includeIn: 'both',
				verticalAlign: 'top',
				ebookMetadataTag: ''
			}
		],
		[
			'updateChapterContent bytes',
			() => api.updateChapterContent(1, new Uint8Array([1, 2, 3])),
			'update_chapter_content',
			{ id: 1, content: new Uint8Array([1, 2, 3]) }
		],
		[
			'uploadImage buffer',
			() => api.uploadImage(new Uint8Array([255, 0]).buffer, 'image/png'),
			'upload_image',
			{ bytes: new Uint8Array([255, 0]), mime: 'image/png' }
		],
		[
			'setBookCover list',
			() => api.setBookCover([7, 8], 'image/jpeg'),
			'set_book_cover',
			{ data: [7, 8], mimeType: 'image/jpeg' }
		],
		['getImageBlob 0', () => api.getImageBlob(0), 'get_image_blob', { id: 0 }]
	] as const)('%s', async (_, call, cmd, args) => {
		expect(await sent(call)).toEqual({ cmd, args });
	});

	it('getImageBlob without an id resolves null and sends nothing', async () => {
		await expect(api.getImageBlob(null)).resolves.toBeNull();
		await expect(api.getImageBlob(undefined)).resolves.toBeNull();
		expect(fakeBridge.calls).toEqual([]);
	});

	it('openProject resolves with nothing; exportEpub gives a byte array', async () => {
		fakeBridge.handler = (cmd) => (cmd === 'export_epub' ? new Uint8Array([80, 75]).buffer : null);
		await expect(api.openProject('/p/a.tlw')).resolves.toBeUndefined();
		const epub = await api.exportEpub({
			title: 'x',
			author: '',
			language: 'en',
			description: '',
			chapters: [],
			front_pages: [],
			back_pages: [],
			css: '',
			compression_level: 'normal'
		});
		expect(epub).toBeInstanceOf(Uint8Array);
		expect([...epub]).toEqual([80, 75]);
	});

	it('passes a failure on unchanged', async () => {
		fakeBridge.handler = () => {
			throw 'No project open';
		};
		await expect(api.getChapters()).rejects.toBe('No project open');
	});
});

describe('createProject', () => {
	function withFolder(names: string[] = []) {
		fakeBridge.files.set(
			'AppData:settings.json',
			JSON.stringify({ projectsDir: '/home/a/Novels' })
		);
		fakeBridge.dirs.set('/home/a/Novels', names);
		fakeBridge.handler = (cmd) =>
			cmd === 'get_active_book' ? { id: 7, title: 'the-long-road' } : null;
	}

	it('opens the new file, titles its book as typed, adds "Chapter 1" and resolves with the file name', async () => {
		withFolder();
		await expect(api.createProject('  The Long Road  ')).resolves.toBe('the-long-road.tlw');
		expect(fakeBridge.calls.filter((c) => c.cmd !== 'ensure_app_data_dir')).toEqual([
			{ cmd: 'open_project', args: { filepath: '/home/a/Novels/the-long-road.tlw' } },
			{ cmd: 'get_active_book', args: {} },
			{ cmd: 'rename_book', args: { bookId: 7, title: 'The Long Road' } },
			{ cmd: 'add_chapter', args: { title: 'Chapter 1' } }
		]);
	});

	it('fails without a projects folder and sends no project command', async () => {
		await expect(api.createProject('x')).rejects.toThrow('No projects directory set');
		expect(fakeBridge.calls.map((c) => c.cmd)).toEqual(['ensure_app_data_dir']);
	});

	it('refuses a name whose file exists instead of opening that project', async () => {
		withFolder(['my-story.tlw']);
		await expect(api.createProject('My Story!')).rejects.toThrow(
			'A project file named my-story.tlw already exists'
		);
		expect(fakeBridge.calls.map((c) => c.cmd)).not.toContain('open_project');
	});

	it('gives a name without latin letters or digits the first free "untitled" name', async () => {
		withFolder(['untitled.tlw']);
		await expect(api.createProject('Война и мир')).resolves.toBe('untitled-2.tlw');
	});
});
