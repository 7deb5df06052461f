import { describe, expect, it } from 'vitest';
import {
	cardContent,
	forNewCanvas,
	newCard,
	newCardId,
	nextChartName,
	readDiagram,
	writeDiagram,
	zoomKeyViewport
} from './diagram';

describe('readDiagram', () => {
	it.each([
		['not JSON', '{nodes:', 0, 0, { x: 0, y: 0, zoom: 1 }],
		['empty text', '', 0, 0, { x: 0, y: 0, zoom: 1 }],
		['nodes not an array', '{"nodes":{"id":"n_a"},"edges":[]}', 0, 0, { x: 0, y: 0, zoom: 1 }],
		[
			'a stored chart',
			'{"nodes":[{"id":"n_a","type":"rect"}],"edges":[{"id":"e"}],"viewport":{"x":5,"y":-3,"zoom":2}}',
			1,
			1,
			{ x: 5, y: -3, zoom: 2 }
		]
	])('%s', (_, text, nodes, edges, viewport) => {
		const d = readDiagram(text);
		expect(d.nodes).toHaveLength(nodes);
		expect(d.edges).toHaveLength(edges);
		expect(d.viewport).toEqual(viewport);
	});

	it('writes nodes, edges and viewport in that order', () => {
		const text = writeDiagram({ viewport: { x: 1, y: 2, zoom: 1 }, edges: [], nodes: [] } as never);
		expect(Object.keys(JSON.parse(text))).toEqual(['nodes', 'edges', 'viewport']);
	});
});

describe('forNewCanvas', () => {
	// A chart as the page stored it after a canvas had measured its cards and the author had
	// selected a card and a line.
	const stored = readDiagram(
		JSON.stringify({
			nodes: [
				{
					id: 'n_a',
					type: 'rect',
					position: { x: 80, y: 80 },
					data: { label: 'Opening' },
					measured: { width: 140, height: 56 },
					selected: true,
					dragging: false
				},
				{ id: 'n_b', type: 'rect', position: { x: 420, y: 60 }, data: {}, measured: {} }
			],
			edges: [
				{
					id: 'e1',
					source: 'n_a',
					sourceHandle: 'right',
					target: 'n_b',
					targetHandle: 'left',
					data: { label: 'then', waypoints: [{ x: 300, y: 70 }] },
					markerEnd: { type: 'arrowclosed' },
					selected: true
				}
			],
			viewport: { x: 0, y: 0, zoom: 1 }
		})
	);

	it('leaves out what a canvas noted, and keeps every field of the chart', () => {
		const fresh = forNewCanvas(stored.nodes, stored.edges);
		expect(fresh.nodes).toEqual([
			{ id: 'n_a', type: 'rect', position: { x: 80, y: 80 }, data: { label: 'Opening' } },
			{ id: 'n_b', type: 'rect', position: { x: 420, y: 60 }, data: {} }
		]);
		expect(fresh.edges).toEqual([
			{
				id: 'e1',
				source: 'n_a',
				sourceHandle: 'right',
				target: 'n_b',
				targetHandle: 'left',
				data: { label: 'then', waypoints: [{ x: 300, y: 70 }] },
				markerEnd: { type: 'arrowclosed' }
			}
		]);
		// What was read stays as stored.
		expect(stored.nodes[0].measured).toEqual({ width: 140, height: 56 });
	});

	it('hands back the same lists when nothing is to be left out', () => {
		const fresh = forNewCanvas(stored.nodes, stored.edges);
		const again = forNewCanvas(fresh.nodes, fresh.edges);
		expect(again.nodes).toBe(fresh.nodes);
		expect(again.edges).toBe(fresh.edges);
	});
});

describe('cards', () => {
	it('gives wrongly typed content fields their defaults', () => {
		expect(
			cardContent({
				label: 3,
				description: null,
				showTitle: 'no',
				showDescription: 'yes',
				showPhotos: 0,
				images: '1'
			})
		).toEqual({
			label: '',
			description: '',
			showTitle: true,
			showDescription: false,
			showPhotos: true,
			images: []
		});
		expect(
			cardContent({ showTitle: false, showDescription: true, images: [3, 'x', 4] })
		).toMatchObject({
			showTitle: false,
			showDescription: true,
			images: [3, 4]
		});
	});

	it('makes ids from a random number and the time, and places new cards in from the corner', () => {
		expect(
			newCardId(
				() => 0.123456789,
				() => 1_700_000_000_000
			)
		).toBe(
			'n_' + (0.123456789).toString(36).slice(2, 10) + (1_700_000_000_000).toString(36).slice(-4)
		);
		expect(newCard({ x: -100, y: 50, zoom: 2 }, 'n_x').position).toEqual({ x: 250, y: 95 });
	});

	it.each([
		[[], 'Chart 1'],
		[['Chart 1', 'Chart 3'], 'Chart 2'],
		[['Chart 1 ', 'chart 1'], 'Chart 1']
	])('names a new chart after %j', (names, name) => {
		expect(nextChartName(names)).toBe(name);
	});
});

describe('zoom keys', () => {
	const at = (zoom: number) => ({ x: 0, y: 0, zoom });

	it('zooms around the centre', () => {
		expect(zoomKeyViewport('+', { x: 0, y: 0, zoom: 1 }, 100, 50)).toEqual({
			x: -20,
			y: -10,
			zoom: 1.2
		});
		expect(zoomKeyViewport('0', { x: -20, y: -10, zoom: 1.2 }, 100, 50)).toEqual({
			x: 0,
			y: 0,
			zoom: 1
		});
		expect(zoomKeyViewport('x', at(1), 0, 0)).toBeNull();
	});

	it('stops at 4 going in and never moves against the key', () => {
		let vp = at(3);
		for (let i = 0; i < 5; i++) {
			vp = zoomKeyViewport('=', vp, 0, 0) ?? vp;
		}
		expect(vp.zoom).toBe(4);
		expect(zoomKeyViewport('+', at(6), 0, 0)).toBeNull();
		expect(zoomKeyViewport('-', at(6), 0, 0)!.zoom).toBe(4);
		expect(zoomKeyViewport('-', at(0.2), 0, 0)).toBeNull();
	});
});
