import { describe, expect, it } from 'vitest';
import { getBezierPath, Position } from '@xyflow/svelte';
import {
	arrowHeadPath,
	bentPath,
	catmullRomControls,
	noBendPath,
	parseLabelPosition,
	pointAlong
} from './line-geometry';

const ends = {
	source: { x: 300, y: 50 },
	sourceSide: Position.Left,
	target: { x: 100, y: 50 },
	targetSide: Position.Right,
	arrowAtSource: false,
	arrowAtTarget: true
};

describe('line paths', () => {
	it('draws the canvas Bézier between the ends, an arrowed end 4 units out from its handle', () => {
		const [expected, mx, my] = getBezierPath({
			sourceX: 300,
			sourceY: 50,
			sourcePosition: Position.Left,
			targetX: 104,
			targetY: 50,
			targetPosition: Position.Right,
			curvature: 0.25
		});
		expect(noBendPath(ends)).toEqual({
			path: expected,
			midpoints: [{ x: mx, y: my, index: 0 }],
			start: { tip: { x: 300, y: 50 }, dir: { x: 1, y: 0 } },
			end: { tip: { x: 104, y: 50 }, dir: { x: -1, y: 0 } }
		});
		// The end arrow's tip is the shifted end, pointing left at the card's right side.
		expect(arrowHeadPath(noBendPath(ends).end)).toBe('M 104,50 L 112,44 L 112,56 Z');
	});

	it('runs a Catmull–Rom curve through the bends with a midpoint per segment', () => {
		const pts = [
			{ x: 0, y: 0 },
			{ x: 60, y: 0 },
			{ x: 60, y: 60 }
		];
		expect(catmullRomControls(pts)).toEqual([
			[
				{ x: 10, y: 0 },
				{ x: 50, y: -10 }
			],
			[
				{ x: 70, y: 10 },
				{ x: 60, y: 50 }
			]
		]);
		const line = bentPath(
			{ ...ends, source: { x: 0, y: 0 }, target: { x: 60, y: 60 }, arrowAtTarget: false },
			[{ x: 60, y: 0 }]
		);
		expect(line.path).toBe('M 0,0 C 10,0 50,-10 60,0 C 70,10 60,50 60,60');
		expect(line.midpoints).toEqual([
			{ x: 30, y: -3.75, index: 0 },
			{ x: 63.75, y: 30, index: 1 }
		]);
	});

	it('moves an arrowed end 4 units toward the nearest bend, the arrow arriving along the curve', () => {
		const line = bentPath({ ...ends, source: { x: 0, y: 0 }, target: { x: 60, y: 60 } }, [
			{ x: 60, y: 0 }
		]);
		expect(line.path.endsWith(' 60,56')).toBe(true);
		expect(line.end.tip).toEqual({ x: 60, y: 56 });
		expect(line.end.dir.x).toBeCloseTo(0);
		expect(line.end.dir.y).toBeCloseTo(1);
		// The start leaves toward the bend, so an arrow there points back at the source card.
		expect(line.start).toEqual({ tip: { x: 0, y: 0 }, dir: { x: -1, y: 0 } });
	});
});

describe('label point', () => {
	const pts = [
		{ x: 0, y: 0 },
		{ x: 100, y: 0 },
		{ x: 100, y: 100 }
	];
	it.each([
		[undefined, { x: 100, y: 0 }],
		['end', { x: 100, y: 80 }],
		[2, { x: 100, y: 100 }],
		['start', { x: 20, y: 0 }],
		[-1, { x: 0, y: 0 }]
	])('at %j', (position, p) => {
		expect(pointAlong(pts, parseLabelPosition(position))).toEqual(p);
	});

	it('sits at the source on a zero-length line', () => {
		expect(
			pointAlong(
				[
					{ x: 5, y: 5 },
					{ x: 5, y: 5 }
				],
				0.5
			)
		).toEqual({ x: 5, y: 5 });
	});
});
