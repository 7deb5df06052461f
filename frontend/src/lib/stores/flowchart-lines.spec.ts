import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Edge } from '@xyflow/svelte';
import { LineEditor, type ChartEdges } from './flowchart-lines.svelte';
import { waypoints, type Line } from '$lib/flowcharts/line-edit';

function chart(edges: Edge[]): ChartEdges & { saves: number } {
	return {
		edges,
		viewport: { x: 0, y: 0, zoom: 1 },
		saves: 0,
		setEdges(e) {
			this.edges = e;
			this.saves++;
		},
		changed() {
			this.saves++;
		}
	};
}

const bentLine = (): Edge =>
	({
		id: 'e1',
		source: 'n_a',
		target: 'n_b',
		selected: true,
		data: {
			waypoints: [
				{ x: 10, y: 10 },
				{ x: 40, y: 10 }
			]
		}
	}) as Edge;

describe('keys with a selected bend', () => {
	let c: ReturnType<typeof chart>;
	let lines: LineEditor;
	let reached: string[];
	const capture = (e: KeyboardEvent) => lines.onKey(e);
	const later = (e: KeyboardEvent) => reached.push(e.key);

	beforeEach(() => {
		c = chart([bentLine()]);
		lines = new LineEditor(c);
		reached = [];
		window.addEventListener('keydown', capture, true);
		window.addEventListener('keydown', later);
	});
	afterEach(() => {
		window.removeEventListener('keydown', capture, true);
		window.removeEventListener('keydown', later);
		document.body.innerHTML = '';
	});

	const press = (key: string, target: Element = document.body) =>
		target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));

	it.each(['Backspace', 'Delete'])(
		'%s removes only the bend, keeps the line and goes no further',
		(key) => {
			lines.startMoveBend('e1', 0);
			press(key);
			expect(c.edges).toHaveLength(1);
			expect(waypoints(c.edges[0] as Line)).toEqual([{ x: 40, y: 10 }]);
			expect(lines.selectedWaypoint).toBeNull();
			expect(reached).toEqual([]);
			expect(c.saves).toBe(1);
		}
	);

	it('lets the key through when no bend is selected, so the canvas deletes the line', () => {
		press('Backspace');
		expect(reached).toEqual(['Backspace']);
		expect(waypoints(c.edges[0] as Line)).toHaveLength(2);
	});

	it('leaves keys typed into a field alone', () => {
		lines.startMoveBend('e1', 1);
		const input = document.body.appendChild(document.createElement('input'));
		press('Backspace', input);
		expect(reached).toEqual(['Backspace']);
		expect(waypoints(c.edges[0] as Line)).toHaveLength(2);
		expect(lines.selectedWaypoint).toEqual({ edgeId: 'e1', index: 1 });
	});

	it('Escape clears the selected bend', () => {
		lines.startMoveBend('e1', 1);
		press('Escape');
		expect(lines.selectedWaypoint).toBeNull();
		expect(waypoints(c.edges[0] as Line)).toHaveLength(2);
	});
});

describe('the selected bend', () => {
	it.each([
		['its line is no longer selected', (e: Edge[]) => [{ ...e[0], selected: false }]],
		['its line is gone', () => []],
		['its bend is gone', (e: Edge[]) => [{ ...e[0], data: { waypoints: [] } }]]
	])('is dropped when %s', (_, change) => {
		const c = chart([bentLine()]);
		const lines = new LineEditor(c);
		lines.startMoveBend('e1', 0);
		lines.sync();
		expect(lines.selectedWaypoint).not.toBeNull();
		c.edges = change(c.edges) as Edge[];
		lines.sync();
		expect(lines.selectedWaypoint).toBeNull();
	});

	it('made on a segment is dragged without saving, and saved once on release', () => {
		const c = chart([bentLine()]);
		const lines = new LineEditor(c);
		lines.startNewBend('e1', 1, { x: 25, y: 10 });
		lines.dragBend('e1', 1, { x: 25, y: 30 });
		lines.dragBend('e1', 1, { x: 26, y: 44 });
		expect(c.saves).toBe(0);
		lines.endDrag(true);
		expect(c.saves).toBe(1);
		expect(lines.selectedWaypoint).toEqual({ edgeId: 'e1', index: 1 });
		expect(waypoints(c.edges[0] as Line)).toEqual([
			{ x: 10, y: 10 },
			{ x: 26, y: 44 },
			{ x: 40, y: 10 }
		]);
	});
});

describe('the line settings dialog', () => {
	it('opens once per line and never for a missing one', () => {
		const lines = new LineEditor(chart([bentLine()]));
		lines.openDialog('nope');
		expect(lines.dialog).toBeNull();
		lines.openDialog('e1');
		lines.setLabel('changed');
		lines.openDialog('e1');
		expect(lines.dialog?.snapshotLabel).toBe('');
	});

	it('applies every change at once and Cancel puts the line back', () => {
		const c = chart([{ ...bentLine(), data: { label: 'Old', labelPosition: 'start' } }]);
		const lines = new LineEditor(c);
		lines.openDialog('e1');
		lines.setLabel('New ');
		lines.setLabelPosition(0.75);
		lines.setDirection('both');
		expect(c.edges[0].data).toEqual({ label: 'New ', labelPosition: 0.75 });
		expect(c.edges[0].markerEnd).toBeDefined();
		lines.cancel();
		expect(lines.dialog).toBeNull();
		expect(c.edges[0].data).toEqual({ label: 'Old', labelPosition: 0.1 });
		expect('markerStart' in c.edges[0] || 'markerEnd' in c.edges[0]).toBe(false);
	});

	it('Save stores the label trimmed; Remove label empties it', () => {
		const c = chart([bentLine()]);
		const lines = new LineEditor(c);
		lines.openDialog('e1');
		lines.setLabel('  Years later  ');
		lines.save();
		expect(c.edges[0].data?.label).toBe('Years later');
		lines.openDialog('e1');
		lines.removeLabel();
		expect(c.edges[0].data?.label).toBe('');
		expect(lines.dialog).toBeNull();
	});
});
