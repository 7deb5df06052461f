import { describe, expect, it } from 'vitest';
import type { DetectedBreak, ImportBlock } from '$lib/api/records';
import {
	addBreak,
	blockWordCounts,
	chapterCount,
	findProblems,
	methodChangeNeedsQuestion,
	removeBreak,
	renameBreak,
	titleFromPath,
	zoomAfterWheel,
	zoomLabel
} from './breaks';

const block = (text: string): ImportBlock => ({
	text,
	runs: [],
	style: 'Normal',
	pageBreakBefore: false,
	isHeading: false
});
const brk = (blockIndex: number, title = `T${blockIndex}`, source = 'heading'): DetectedBreak => ({
	blockIndex,
	source,
	title
});
const at = (list: DetectedBreak[]) => list.map((b) => [b.blockIndex, b.source, b.title]);

describe('titleFromPath', () => {
	it.each([
		['/home/a/The Long Road.docx', 'The Long Road'],
		['C:\\Books\\Saltwind.ODT', 'Saltwind'],
		['/x/notes.epub.epub', 'notes.epub'],
		['/x/story.txt', 'story.txt'],
		['/x/.docx', 'Imported manuscript'],
		['', 'Imported manuscript']
	])('%s gives %s', (path, title) => {
		expect(titleFromPath(path)).toBe(title);
	});
});

describe('break editing', () => {
	const blocks = [
		block('Chapter One'),
		block('text'),
		block('   '),
		block('  The Storm  '),
		block('x'.repeat(79) + '😀 tail'),
		block('end')
	];
	const start = [brk(0), brk(3)];

	it.each([
		{
			name: 'adds a manual break titled by its block, in order',
			index: 1,
			want: [
				[0, 'heading', 'T0'],
				[1, 'manual', 'text'],
				[3, 'heading', 'T3']
			]
		},
		{
			name: 'titles a blank block by the new chapter count',
			index: 2,
			want: [
				[0, 'heading', 'T0'],
				[2, 'manual', 'Chapter 3'],
				[3, 'heading', 'T3']
			]
		},
		{
			name: 'keeps 80 code units, never half a pair',
			index: 4,
			want: [
				[0, 'heading', 'T0'],
				[3, 'heading', 'T3'],
				[4, 'manual', 'x'.repeat(79)]
			]
		},
		{
			name: 'adds nothing where a break is',
			index: 3,
			want: [
				[0, 'heading', 'T0'],
				[3, 'heading', 'T3']
			]
		},
		{
			name: 'adds nothing before the first block',
			index: 0,
			want: [
				[0, 'heading', 'T0'],
				[3, 'heading', 'T3']
			]
		},
		{
			name: 'adds nothing past the last block',
			index: 6,
			want: [
				[0, 'heading', 'T0'],
				[3, 'heading', 'T3']
			]
		}
	])('$name', ({ index, want }) => {
		expect(at(addBreak(start, blocks, index))).toEqual(want);
	});

	it('removes any break, also the first one, and renames as typed', () => {
		expect(at(removeBreak(start, 0))).toEqual([[3, 'heading', 'T3']]);
		expect(at(removeBreak(start, 1))).toEqual(at(start));
		expect(at(renameBreak(start, 3, 'The Storm'))).toEqual([
			[0, 'heading', 'T0'],
			[3, 'heading', 'The Storm']
		]);
		expect(start).toEqual([brk(0), brk(3)]);
	});

	it('moves a break as a removal and an addition', () => {
		const moved = addBreak(removeBreak(start, 3), blocks, 5);
		expect(at(moved)).toEqual([
			[0, 'heading', 'T0'],
			[5, 'manual', 'end']
		]);
	});
});

describe('the method change question', () => {
	it.each([
		{ breaks: [brk(0), brk(4, 'x', 'manual')], method: 'heading', ask: true },
		// The fallback break is "manual" too, and "none" is a method auto may have ended in.
		{ breaks: [brk(0, 'Chapter 1', 'manual')], method: 'none', ask: true },
		{ breaks: [brk(0), brk(4, 'x', 'manual')], method: 'auto', ask: false },
		{ breaks: [brk(0), brk(4)], method: 'pattern', ask: false }
	])('method $method, ask $ask', ({ breaks, method, ask }) => {
		expect(methodChangeNeedsQuestion(breaks, method)).toBe(ask);
	});
});

describe('findProblems', () => {
	const words = (n: number) => block(Array.from({ length: n }, () => 'w').join(' \t'));

	it('flags short, long and untitled chapters, with grouped figures', () => {
		const blocks = [words(10), words(250), words(9000), words(7000), words(300), words(200)];
		const breaks = [brk(4, ' '), brk(0, 'Opening'), brk(1, 'Middle'), brk(5, 'Chapter 9')];
		expect(findProblems(breaks, blockWordCounts(blocks), 'en-US').map((p) => p.text)).toEqual([
			'“Opening” is unusually short (10 words)',
			'“Middle” is unusually long (16,250 words) — possibly missed a break',
			'Chapter at block 4 has no title'
		]);
		expect(findProblems(breaks, blockWordCounts(blocks)).map((p) => p.blockIndex)).toEqual([
			0, 1, 4
		]);
	});

	it('has nothing to say without breaks or blocks', () => {
		expect(findProblems([], [5])).toEqual([]);
		expect(findProblems([brk(0)], [])).toEqual([]);
	});
});

describe('labels and zoom', () => {
	it('counts chapters', () => {
		expect([0, 1, 2].map(chapterCount)).toEqual(['0 chapters', '1 chapter', '2 chapters']);
	});

	it.each([
		{ zoom: 0.85, deltaY: 100, want: 0.8 },
		{ zoom: 0.85, deltaY: -3, want: 0.9 },
		{ zoom: 0.15, deltaY: 100, want: 0.15 },
		{ zoom: 1.6, deltaY: -100, want: 1.6 },
		{ zoom: 0.85, deltaY: 0, want: 0.85 }
	])('wheel $deltaY at $zoom gives $want', ({ zoom, deltaY, want }) => {
		expect(zoomAfterWheel(zoom, deltaY)).toBe(want);
	});

	it('shows the zoom in whole per cent', () => {
		let zoom = 0.85;
		for (let i = 0; i < 14; i++) {
			zoom = zoomAfterWheel(zoom, 1);
		}
		expect([zoomLabel(0.85), zoomLabel(zoom)]).toEqual(['85%', '15%']);
	});
});
