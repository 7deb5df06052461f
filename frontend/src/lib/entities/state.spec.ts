import { describe, expect, it, vi } from 'vitest';
import { yXmlFragmentToProseMirrorRootNode } from '@tiptap/y-tiptap';
import { chapterSchema } from '$lib/editor/kit';
import { createChapterDoc } from '$lib/editor/chapter-doc';
import { readFixture } from '../../test/ydoc-fixtures';
import { checkpointRows, saveCheckpoint, type EditRow } from './checkpoint';
import {
	orderValues,
	stateAt,
	timeSectionForPos,
	type LoadedMarker,
	type MarkerValue,
	type StateInputs
} from './state';

const schema = chapterSchema();

function pmDoc(name: string) {
	const { doc, fragment } = createChapterDoc(readFixture(name).bytes);
	const node = yXmlFragmentToProseMirrorRootNode(fragment, schema);
	doc.destroy();
	return node;
}

function markerSections(name: string): [number, number][] {
	const d = pmDoc(name);
	const out: [number, number][] = [];
	d.descendants((node, pos) => {
		if (node.type.name === 'stateMarker') {
			out.push([Number(node.attrs.stateId), timeSectionForPos(d, pos)]);
		}
		return true;
	});
	return out;
}

describe('the time section of a position', () => {
	// The same numbers the back end's reader (get_entity_marker_sections) gives for these documents.
	it.each([
		['sections_start_with_jump', [[5, 1]]],
		['sections_two_jumps_marker_between', [[9, 2]]],
		['sections_marker_after_last_jump', [[11, 2]]],
		['state_marker_in_inserted_block', [[21, 0]]],
		['sections_inserted_text_between_jumps', [[13, 2]]]
	])('%s', (name, expected) => expect(markerSections(name)).toEqual(expected));

	it('makes no section of empty paragraphs between two breaks', () => {
		const d = pmDoc('empty_paragraphs_between_jumps');
		const starts: number[] = [];
		d.forEach((_, offset) => starts.push(offset + 1));
		expect(starts.map((p) => timeSectionForPos(d, p))).toEqual([1, 2, 2, 2]);
		expect(timeSectionForPos(d, d.content.size + 5)).toBe(0);
	});
});

describe('order values', () => {
	const chapters = [
		{ id: 10, sort_order: 2 },
		{ id: 11, sort_order: 3 }
	];
	it.each([
		['no saved order', [], [10, 1], 2001],
		['no saved order, later chapter', [], [11, 0], 3000],
		['a full saved order', [{ chapter_id: 10, section_index: 1, story_order: 4 }], [10, 1], 4],
		[
			'a partial saved order falls back key by key',
			[{ chapter_id: 10, section_index: 0, story_order: 0 }],
			[10, 1],
			2001
		],
		['a chapter not in the list', [], [99, 2], 2]
	])('%s', (_, rows, [c, s], value) => expect(orderValues(rows, chapters)(c, s)).toBe(value));
});

const fact = (id: number, key: string, value: string): MarkerValue => ({
	id,
	value_type: 'fact',
	fact_key: key,
	fact_value: value,
	ref_entity_id: null,
	ref_entity_name: null,
	ref_active: true
});
const ref = (id: number, refId: number, name: string, active = true): MarkerValue => ({
	id,
	value_type: 'entity_ref',
	fact_key: null,
	fact_value: null,
	ref_entity_id: refId,
	ref_entity_name: name,
	ref_active: active
});

describe('the state at a position', () => {
	const chapters = [
		{ id: 1, sort_order: 0 },
		{ id: 2, sort_order: 1 }
	];
	const base = (over: Partial<StateInputs>): StateInputs => ({
		markers: [],
		livePositions: new Map(),
		markerSections: new Map(),
		chapters,
		order: orderValues([], chapters),
		sectionOf: () => 0,
		openChapterId: 2,
		...over
	});

	it('takes the open chapter markers by live position, the later winning, and ignores lost ones', () => {
		const inp = base({
			markers: [
				{ id: 1, chapter_id: 2, values: [fact(1, 'mood', 'calm')] },
				{ id: 2, chapter_id: 2, values: [fact(2, 'mood', 'angry')] },
				{ id: 3, chapter_id: 2, values: [fact(3, 'place', 'gone')] },
				{ id: 4, chapter_id: 1, values: [fact(4, 'hair', 'red'), ref(5, 9, 'Lee')] }
			],
			livePositions: new Map([
				[1, 10],
				[2, 50]
			])
		});
		expect(stateAt(inp, 2, 5).facts).toEqual([{ key: 'hair', value: 'red' }]);
		expect(stateAt(inp, 2, 10).facts).toEqual([
			{ key: 'hair', value: 'red' },
			{ key: 'mood', value: 'calm' }
		]);
		expect(stateAt(inp, 2, 60).facts.find((f) => f.key === 'mood')?.value).toBe('angry');
		expect(stateAt(inp, 2, 60).entityRefs).toEqual([
			{ refEntityId: 9, refEntityName: 'Lee', refActive: true }
		]);
	});

	it('orders markers past position 100,000 by (order value, position), not a folded key', () => {
		// A 20,000-word chapter told out of order: its section 1 comes first in story time.
		const inp = base({
			markers: [
				{ id: 1, chapter_id: 2, values: [fact(1, 'mood', 'early')] },
				{ id: 2, chapter_id: 2, values: [fact(2, 'mood', 'late')] }
			],
			livePositions: new Map([
				[1, 150_000],
				[2, 20_000]
			]),
			order: orderValues(
				[
					{ chapter_id: 2, section_index: 1, story_order: 0 },
					{ chapter_id: 2, section_index: 0, story_order: 1 }
				],
				chapters
			),
			sectionOf: (p) => (p >= 100_000 ? 1 : 0)
		});
		expect(stateAt(inp, 2, 30_000).facts).toEqual([{ key: 'mood', value: 'late' }]);
		expect(stateAt(inp, 2, 160_000).facts).toEqual([{ key: 'mood', value: 'early' }]);
	});

	it('leaves out markers of a chapter outside the list (a version copy)', () => {
		const inp = base({
			markers: [{ id: 1, chapter_id: 77, values: [fact(1, 'mood', 'from the future')] }]
		});
		expect(stateAt(inp, 2, 0).facts).toEqual([]);
	});
});

describe('the checkpoint editor', () => {
	const marker: LoadedMarker = { id: 5, chapter_id: 1, values: [fact(50, 'mood', 'calm')] };
	const other: LoadedMarker = { id: 6, chapter_id: 1, values: [ref(60, 9, 'Émile')] };

	it('shows own values set and inherited ones unset, sorted ignoring case and accents', () => {
		const rows = checkpointRows(marker, [marker, other], ['mood', 'Age', 'eyes'], {
			facts: [
				{ key: 'Age', value: '30' },
				{ key: 'mood', value: 'tired' }
			],
			entityRefs: [{ refEntityId: 9, refEntityName: 'Émile', refActive: true }]
		});
		expect(rows.map((r) => [r.type === 'fact' ? r.key : r.refEntityName, r.isSet])).toEqual([
			['Age', false],
			['Émile', false],
			['eyes', false],
			['mood', true]
		]);
		expect(rows[3]).toMatchObject({ value: 'calm', resolvedValue: 'tired', valueId: 50 });
		expect(rows[1]).toMatchObject({ refActive: true, valueId: null });
	});

	it('adds the new values before deleting the old, and stops at a failure with the old in place', async () => {
		const calls: string[] = [];
		const api = {
			addStateMarkerValue: vi.fn(async (_m: number, k: string, v: string) => {
				calls.push(`add ${k}=${v}`);
				if (k === 'broken') {
					throw new Error('disk full');
				}
			}),
			addStateMarkerEntityRef: vi.fn(async (_m: number, id: number, a: boolean) => {
				calls.push(`ref ${id} ${a}`);
			}),
			deleteStateMarkerValue: vi.fn(async (id: number) => {
				calls.push(`delete ${id}`);
			})
		};
		const row = (key: string, value: string, isSet = true): EditRow => ({
			type: 'fact',
			valueId: null,
			isSet,
			isNew: true,
			key,
			value,
			resolvedValue: ''
		});
		const refRow: EditRow = {
			type: 'entity_ref',
			valueId: null,
			isSet: true,
			isNew: true,
			refEntityId: 9,
			refEntityName: 'Lee',
			refActive: false
		};
		await saveCheckpoint(
			api,
			5,
			[50],
			[row('mood', 'calm'), row('', ''), row('eyes', '', true), row('age', '3', false), refRow]
		);
		expect(calls).toEqual(['add mood=calm', 'add eyes=', 'ref 9 false', 'delete 50']);

		calls.length = 0;
		await expect(saveCheckpoint(api, 5, [50], [row('broken', 'x')])).rejects.toThrow('disk full');
		expect(calls).toEqual(['add broken=x']);
	});
});
