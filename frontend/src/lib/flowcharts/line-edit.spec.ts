import { describe, expect, it } from 'vitest';
import {
	ARROW,
	direction,
	restoreSnapshot,
	takeSnapshot,
	waypoints,
	withBendInserted,
	withBendMoved,
	withBendRemoved,
	withDirection,
	withLabelSaved,
	type Direction,
	type Line
} from './line-edit';

const base: Line = {
	id: 'e1',
	source: 'n_a',
	target: 'n_b',
	sourceHandle: 'right',
	targetHandle: 'left'
};

describe('line direction', () => {
	it.each([
		[{}, 'none'],
		[{ markerEnd: ARROW }, 'forward'],
		[{ markerStart: ARROW }, 'backward'],
		[{ markerStart: ARROW, markerEnd: ARROW }, 'both']
	] as const)('reads %o as %s', (markers, dir) => {
		expect(direction({ ...base, ...markers })).toBe(dir);
	});

	it.each([
		['none', false, false],
		['forward', false, true],
		['backward', true, false],
		['both', true, true]
	] as [Direction, boolean, boolean][])(
		'%s on a line with only an end arrow sets exactly its arrows',
		(dir, start, end) => {
			const line = withDirection({ ...base, markerEnd: { ...ARROW } }, dir);
			expect('markerStart' in line).toBe(start);
			expect('markerEnd' in line).toBe(end);
			expect(direction(line)).toBe(dir);
			if (start) {
				expect(line.markerStart).toEqual({
					type: 'arrowclosed',
					color: '#6b6560',
					width: 33,
					height: 33
				});
			}
		}
	);
});

describe('bends', () => {
	const bent: Line = {
		...base,
		data: {
			label: 'x',
			waypoints: [
				{ x: 10, y: 10 },
				{ x: 20, y: 20 }
			]
		}
	};

	it('inserts, moves and removes a bend by index, keeping the rest of the data', () => {
		const added = withBendInserted(bent, 1, { x: 15, y: 5 });
		expect(waypoints(added)).toEqual([
			{ x: 10, y: 10 },
			{ x: 15, y: 5 },
			{ x: 20, y: 20 }
		]);
		expect(added.data?.label).toBe('x');
		const moved = withBendMoved(added, 1, { x: 16.5, y: -3.25 });
		expect(waypoints(moved)[1]).toEqual({ x: 16.5, y: -3.25 });
		expect(waypoints(withBendRemoved(moved, 0))).toEqual([
			{ x: 16.5, y: -3.25 },
			{ x: 20, y: 20 }
		]);
		expect(waypoints(bent)).toHaveLength(2);
	});

	it('makes "data" for a line without one, and ignores indices past the bends', () => {
		expect(withBendInserted(base, 0, { x: 1, y: 2 }).data).toEqual({ waypoints: [{ x: 1, y: 2 }] });
		expect(withBendRemoved(bent, 5)).toBe(bent);
		expect(withBendMoved(bent, -1, { x: 0, y: 0 })).toBe(bent);
	});

	it('skips stored bends that are not points', () => {
		const odd = { ...base, data: { waypoints: [{ x: 1, y: 2 }, { x: '3', y: 4 }, null, 7] } };
		expect(waypoints(odd)).toEqual([{ x: 1, y: 2 }]);
		expect(waypoints({ ...base, data: { waypoints: 'no' } })).toEqual([]);
	});
});

describe('the line settings snapshot', () => {
	it.each([
		[
			'a labelled forward line',
			{ label: 'Then', labelPosition: 0.3 },
			{ markerEnd: ARROW },
			'Then',
			0.3
		],
		['a textual position', { label: 'Later', labelPosition: 'end' }, {}, 'Later', 0.9],
		['no data at all', undefined, { markerStart: ARROW, markerEnd: ARROW }, '', 0.5]
	] as const)('Cancel brings back %s', (_, data, markers, label, position) => {
		const line: Line = { ...base, ...markers, ...(data ? { data: { ...data } } : {}) };
		const snap = takeSnapshot(line);
		let edited = withDirection({ ...line, data: { label: 'typed', labelPosition: 1 } }, 'backward');
		edited = restoreSnapshot(edited, snap);
		expect(edited.data).toEqual({ label, labelPosition: position });
		expect(direction(edited)).toBe(direction(line));
		expect(edited.markerStart).toEqual(line.markerStart);
		expect(edited.markerEnd).toEqual(line.markerEnd);
	});

	it('Save trims the label and leaves a line whose label needs no trimming as it is', () => {
		const spaced = { ...base, data: { label: '  Meanwhile ', labelPosition: 0.2 } };
		expect(withLabelSaved(spaced).data).toEqual({ label: 'Meanwhile', labelPosition: 0.2 });
		const clean = { ...base, data: { label: 'Meanwhile' } };
		expect(withLabelSaved(clean)).toBe(clean);
		expect(withLabelSaved(base)).toBe(base);
	});
});
