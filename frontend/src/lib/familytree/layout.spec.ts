import { describe, expect, it } from 'vitest';
import { getSmoothStepPath, Position } from '@xyflow/svelte';
import { computeLayout, drawLine, linesDeletedWith, lineStyle, type LayoutLine } from './layout';

const card = (id: string, x: number, y: number) => ({ id, position: { x, y } });
const line = (
	id: string,
	source: string,
	target: string,
	kind?: string,
	label = ''
): LayoutLine => ({
	id,
	source,
	target,
	data: kind === undefined ? { label } : { kind, label }
});

/** The canvas's end points for a line from one handle to another. */
function ends(
	cards: { id: string; position: { x: number; y: number } }[],
	l: LayoutLine,
	sh: 'top' | 'bottom' | 'left' | 'right',
	th: 'top' | 'bottom' | 'left' | 'right'
) {
	const at = (id: unknown, h: string) => {
		const p = cards.find((c) => c.id === id)!.position;
		return {
			top: { x: p.x + 90, y: p.y, pos: Position.Top },
			bottom: { x: p.x + 90, y: p.y + 184, pos: Position.Bottom },
			left: { x: p.x, y: p.y + 92, pos: Position.Left },
			right: { x: p.x + 180, y: p.y + 92, pos: Position.Right }
		}[h]!;
	};
	const s = at(l.source, sh);
	const t = at(l.target, th);
	return {
		sourceX: s.x,
		sourceY: s.y,
		sourcePosition: s.pos,
		targetX: t.x,
		targetY: t.y,
		targetPosition: t.pos
	};
}

const draw = (
	cards: ReturnType<typeof card>[],
	lines: LayoutLine[],
	id: string,
	sh = 'bottom',
	th = 'top'
) => {
	const l = lines.find((x) => x.id === id)!;
	return drawLine(
		l as never,
		ends(cards, l, sh as never, th as never),
		computeLayout(cards, lines)
	);
};

describe('family forks', () => {
	it('draws a couple and their child as one fork, hiding the second parent line', () => {
		const cards = [card('A', 0, 0), card('B', 320, 0), card('C', 160, 260)];
		const lines = [
			line('m', 'A', 'B', 'spouse'),
			line('p2', 'B', 'C'),
			line('p1', 'A', 'C', 'parent', 'Adopted')
		];
		const layout = computeLayout(cards, lines);
		expect([...layout.nuclearFamilyHiddenIds.keys()]).toEqual(['p2']);
		expect(layout.nuclearFamilyPrimaries.get('p1')).toEqual({
			midX: 250,
			marriageY: 92,
			parentBottomY: 184,
			childTopY: 260,
			siblingBarY: 222,
			siblingBarLeftX: 250,
			siblingBarRightX: 250,
			childCenters: [{ x: 250, topY: 260, childId: 'C', primaryEdgeId: 'p1', label: 'Adopted' }]
		});
		expect(draw(cards, lines, 'p2')).toEqual({ type: 'hidden' });
		const fork = draw(cards, lines, 'p1');
		expect(fork.type).toBe('fork');
		if (fork.type === 'fork') {
			expect(fork.labels).toEqual([{ x: 250, y: 241, text: 'Adopted', edgeId: 'p1' }]);
			expect(fork.childBands).toEqual([{ path: 'M250 222L250 260', childId: 'C', edgeId: 'p1' }]);
		}
	});

	it('spans a bar over three children with rounded corners and a band and label per child', () => {
		const cards = [
			card('A', 0, 0),
			card('B', 480, 0),
			card('K1', 0, 260),
			card('K2', 240, 260),
			card('K3', 480, 260)
		];
		const lines = [
			line('m', 'A', 'B', 'other'),
			...['K1', 'K2', 'K3'].flatMap((k, i) => [
				line(`a${i}`, 'A', k, 'parent', `L${i}`),
				line(`b${i}`, 'B', k)
			])
		];
		const layout = computeLayout(cards, lines);
		const fork = layout.nuclearFamilyPrimaries.get('a0')!;
		expect([fork.siblingBarLeftX, fork.midX, fork.siblingBarRightX]).toEqual([90, 330, 570]);
		expect(fork.childCenters.map((c) => [c.childId, c.primaryEdgeId])).toEqual([
			['K1', 'a0'],
			['K2', 'a1'],
			['K3', 'a2']
		]);
		expect([...layout.nuclearFamilyHiddenIds.keys()].sort()).toEqual([
			'a1',
			'a2',
			'b0',
			'b1',
			'b2'
		]);
		const d = draw(cards, lines, 'a0');
		if (d.type !== 'fork') {
			throw new Error(d.type);
		}
		// One stroke runs down the left drop, along the bar and down the right drop.
		expect(d.strokes[0]).toBe('M90 260L90 232Q90 222 100 222L560 222Q570 222 570 232L570 260');
		expect(d.strokes.slice(1).sort()).toEqual(['M330 222L330 260', 'M330 222L330 92'].sort());
		expect(d.childBands.map((b) => b.edgeId)).toEqual(['a0', 'a1', 'a2']);
		expect(d.labels.map((l) => [l.x, l.y, l.text])).toEqual([
			[90, 241, 'L0'],
			[330, 241, 'L1'],
			[570, 241, 'L2']
		]);
	});

	it.each([
		['two parents without a couple line', [line('p1', 'A', 'C'), line('p2', 'B', 'C')]],
		[
			'a child with three parent lines',
			[
				line('m', 'A', 'B', 'spouse'),
				line('p1', 'A', 'C'),
				line('p2', 'B', 'C'),
				line('p3', 'D', 'C')
			]
		],
		[
			'a sibling line is no couple',
			[line('s', 'A', 'B', 'sibling'), line('p1', 'A', 'C'), line('p2', 'B', 'C')]
		]
	])('%s forms no fork: each parent line is a stepped line', (_, lines) => {
		const cards = [card('A', 0, 0), card('B', 320, 0), card('C', 160, 260), card('D', 640, 0)];
		const layout = computeLayout(cards, lines);
		expect(layout.nuclearFamilyPrimaries.size).toBe(0);
		expect(layout.nuclearFamilyHiddenIds.size).toBe(0);
		expect(draw(cards, lines, 'p1').type).toBe('line');
		expect(draw(cards, lines, 'p2').type).toBe('line');
	});

	it.each([
		[
			'a card between the parents moves the drop 20 into the nearest free gap',
			[card('O', 250, 0)],
			230
		],
		['a card touching the gap only at its end does not block', [card('O', 480, 40)], 330],
		['a card above the band does not block', [card('O', 250, -260)], 330],
		['a free gap narrower than 40 takes its middle', [card('O', 195, 0), card('P', 380, 60)], 377.5]
	])('%s', (_, extra, midX) => {
		const cards = [card('A', 0, 0), card('B', 480, 0), card('C', 240, 260), ...extra];
		const lines = [line('m', 'A', 'B', 'spouse'), line('p1', 'A', 'C'), line('p2', 'B', 'C')];
		expect(computeLayout(cards, lines).nuclearFamilyPrimaries.get('p1')!.midX).toBe(midX);
	});

	it('starts the couple drop at a stacked spouse line', () => {
		const cards = [card('A', 0, 0), card('B', 320, 0), card('S', 640, 0), card('C', 160, 260)];
		const lines = [
			line('m1', 'A', 'S', 'other'),
			line('m2', 'A', 'B', 'spouse'),
			line('p1', 'A', 'C'),
			line('p2', 'B', 'C')
		];
		const layout = computeLayout(cards, lines);
		expect(layout.horizEdgeLaneById.get('m2')).toEqual({ index: 1, total: 2 });
		expect(layout.nuclearFamilyPrimaries.get('p1')!.marriageY).toBe(92 - 18 - 16);
	});

	it('gives overlapping bars at one height different heights between the generations', () => {
		const cards = [
			card('A', 0, 0),
			card('B', 320, 0),
			card('D', 640, 0),
			card('E', 960, 0),
			card('C1', 0, 260),
			card('C2', 480, 260),
			card('C3', 400, 260)
		];
		const lines = [
			line('m1', 'A', 'B', 'spouse'),
			line('m2', 'D', 'E', 'spouse'),
			...[
				['A', 'C1'],
				['B', 'C1'],
				['A', 'C2'],
				['B', 'C2'],
				['D', 'C3'],
				['E', 'C3']
			].map(([s, t]) => line(`p_${s}${t}`, s, t))
		];
		const layout = computeLayout(cards, lines);
		const bars = [...layout.nuclearFamilyPrimaries.values()].map((f) => [
			f.siblingBarLeftX,
			f.siblingBarY
		]);
		expect(bars.sort((a, b) => a[0] - b[0])).toEqual([
			[90, 192],
			[490, 252]
		]);
	});

	it('deletes a fork line with every parent line into its child; other lines alone', () => {
		const cards = [card('A', 0, 0), card('B', 320, 0), card('C', 160, 260), card('D', 160, 520)];
		const lines = [
			line('m', 'A', 'B', 'spouse'),
			line('p1', 'A', 'C'),
			line('p2', 'B', 'C', 'parent'),
			line('s', 'C', 'C', 'sibling'),
			line('g', 'C', 'D')
		];
		const layout = computeLayout(cards, lines);
		expect([...linesDeletedWith('p2', lines, layout)].sort()).toEqual(['p1', 'p2']);
		expect([...linesDeletedWith('p1', lines, layout)].sort()).toEqual(['p1', 'p2']);
		expect([...linesDeletedWith('m', lines, layout)]).toEqual(['m']);
		expect([...linesDeletedWith('g', lines, layout)]).toEqual(['g']);
	});
});

describe('lanes and staggers', () => {
	it('stacks two side lines leaving one card to the right at 18 and 34 above the end point', () => {
		const cards = [card('A', 0, 0), card('B', 320, 10), card('C', 640, 0)];
		const lines = [line('s2', 'A', 'C', 'sibling'), line('s1', 'A', 'B', 'spouse')];
		expect(draw(cards, lines, 's1', 'right', 'left')).toEqual({
			type: 'line',
			path: 'M180 74L320 74',
			labelX: 250,
			labelY: 74
		});
		expect(draw(cards, lines, 's2', 'right', 'left')).toEqual({
			type: 'line',
			path: 'M180 58L640 58',
			labelX: 410,
			labelY: 58
		});
	});

	it('draws a single side line as the stepped connection', () => {
		const cards = [card('A', 0, 0), card('B', 320, 0)];
		const lines = [line('s', 'A', 'B', 'spouse')];
		const [path] = getSmoothStepPath({
			sourceX: 180,
			sourceY: 92,
			sourcePosition: Position.Right,
			targetX: 320,
			targetY: 92,
			targetPosition: Position.Left,
			borderRadius: 10,
			offset: 0
		});
		expect(draw(cards, lines, 's', 'right', 'left')).toMatchObject({ type: 'line', path });
	});

	it('spreads three downward lines at centre − 22.5, centre and centre + 22.5 by their targets’ x', () => {
		const cards = [
			card('P', 240, 0),
			card('K3', 480, 520),
			card('K1', 0, 520),
			card('K2', 240, 520)
		];
		const lines = [line('x', 'P', 'K3'), line('y', 'P', 'K1'), line('z', 'P', 'K2')];
		const starts = ['y', 'z', 'x'].map((id) => {
			const d = draw(cards, lines, id);
			return d.type === 'line' ? d.path.split('L')[0] : d.type;
		});
		expect(starts).toEqual(['M307.5 184', 'M330 184', 'M352.5 184']);
	});

	it('draws plain lines as the stepped connection at their lane height', () => {
		const cards = [
			card('P', 0, 0),
			card('Q', 400, 0),
			card('K', 0, 520),
			card('L', 400, 520),
			card('U', 0, -520)
		];
		const lines = [line('pk', 'P', 'K'), line('ql', 'Q', 'L'), line('up', 'P', 'U')];
		const stepped = (
			sx: number,
			sy: number,
			tx: number,
			ty: number,
			centerY?: number,
			down = true
		) =>
			getSmoothStepPath({
				sourceX: sx,
				sourceY: sy,
				sourcePosition: down ? Position.Bottom : Position.Top,
				targetX: tx,
				targetY: ty,
				targetPosition: down ? Position.Top : Position.Bottom,
				borderRadius: 10,
				offset: 0,
				centerY
			})[0];
		// K and L share a row: the first takes the top lane, the second the bottom one.
		expect(draw(cards, lines, 'pk')).toMatchObject({ path: stepped(90, 184, 90, 520, 192) });
		expect(draw(cards, lines, 'ql')).toMatchObject({ path: stepped(490, 184, 490, 520, 512) });
		// An upward line is the canvas's own connection.
		expect(draw(cards, lines, 'up', 'top', 'bottom')).toMatchObject({
			path: stepped(90, 0, 90, -336, undefined, false)
		});
	});

	it('leaves cards without an id or position out of the layout', () => {
		const layout = computeLayout(
			[card('A', 0, 0), { id: 'B' }, { position: { x: 0, y: 0 } }, card('C', 0, 260)],
			[line('ab', 'A', 'B'), line('ac', 'A', 'C')]
		);
		expect([...layout.nodePosById.keys()]).toEqual(['A', 'C']);
		expect([...layout.vertEdgeStaggerById.keys()]).toEqual(['ac']);
	});
});

describe('line styles', () => {
	it.each([
		['parent', '#6b6560', 2, null],
		['spouse', '#c8a05c', 2.5, null],
		['sibling', '#6b6560', 2, '6 4'],
		['other', '#9a9089', 1.5, '2 3'],
		['cousin', '#6b6560', 2, null],
		[undefined, '#6b6560', 2, null]
	])('%s', (kind, color, width, dash) => {
		expect(lineStyle({ kind })).toMatchObject({ color, width, dash });
	});
});
