import { describe, expect, it } from 'vitest';
import type { DetectedBreak, ImportBlock, ImportRun } from '$lib/api/records';
import { createChapterDoc, destroyChapterDoc } from '$lib/editor/chapter-doc';
import { fragmentTree, readFixture, readerText } from '../../test/ydoc-fixtures';
import { buildChapterDoc, chapterPlans } from './chapter-docs';

type Flags = Partial<Omit<ImportRun, 'text'>>;
const run = (text: string, flags: Flags = {}): ImportRun => ({
	text,
	bold: false,
	italic: false,
	underline: false,
	strike: false,
	superscript: false,
	subscript: false,
	...flags
});
const block = (text: string, over: Partial<ImportBlock> = {}): ImportBlock => ({
	text,
	runs: text.trim() ? [run(text)] : [],
	style: 'Normal',
	pageBreakBefore: false,
	isHeading: false,
	...over
});
const brk = (blockIndex: number, title: string): DetectedBreak => ({
	blockIndex,
	source: 'heading',
	title
});

describe('chapterPlans', () => {
	const blocks = [
		block('Front matter'),
		block('The Storm', { isHeading: true }),
		block('Rain.'),
		block('  Calm  '),
		block('Sun.'),
		block('Untitled start')
	];

	it('cuts at the breaks, drops a first block that reads as the title, names blank titles', () => {
		const plans = chapterPlans(blocks, [brk(5, '  '), brk(1, 'The Storm'), brk(3, 'Calm')]);
		expect(plans.map((p) => [p.title, p.blocks.map((b) => b.text)])).toEqual([
			['The Storm', ['Rain.']],
			['Calm', ['Sun.']],
			['Chapter 3', ['Untitled start']]
		]);
	});

	it('keeps the heading when the title was edited', () => {
		const plans = chapterPlans(blocks, [brk(1, 'A Storm')]);
		expect(plans[0].blocks.map((b) => b.text)).toEqual([
			'The Storm',
			'Rain.',
			'  Calm  ',
			'Sun.',
			'Untitled start'
		]);
	});
});

function decoded(bytes: Uint8Array) {
	const { doc, fragment } = createChapterDoc(bytes);
	const out = { tree: fragmentTree(fragment), text: readerText(fragment) };
	destroyChapterDoc(doc);
	return out;
}

describe('buildChapterDoc', () => {
	// One block of each kind the readers give; the expected document was written by the editor's
	// own packages (tests/fixtures/ydoc, "import_chapter").
	const blocks: ImportBlock[] = [
		block('It was a dark night.', {
			runs: [
				run('It was a '),
				run('dark', { bold: true }),
				run(' night.', { italic: true, underline: true })
			]
		}),
		block(''),
		block(' \u00a0 '),
		block('Part the Second', {
			style: 'Heading2',
			runs: [run('Part the Second', { italic: true })]
		}),
		block('Kept as a paragraph', {
			style: 'Heading4',
			runs: [run('Kept as a paragraph', { bold: true })]
		}),
		block('x2 H2O gone', {
			runs: [
				run('x'),
				run('2', { superscript: true }),
				run(' H'),
				run('2', { subscript: true }),
				run('O '),
				run(''),
				run('gone', { strike: true })
			]
		}),
		block('Only the gathered text', { runs: [] }),
		block('every flag', {
			runs: [
				run('every flag', {
					bold: true,
					italic: true,
					underline: true,
					strike: true,
					superscript: true,
					subscript: true
				})
			]
		}),
		block('😀 Émigré, ζῷον', {
			isHeading: true,
			style: 'Title',
			runs: [run('😀 ', { bold: true }), run('Émigré, ζῷον')]
		})
	];

	it.each([
		{ name: 'headings, marks and blank blocks', fixture: 'import_chapter', input: blocks },
		{
			name: 'a chapter without text',
			fixture: 'import_empty_chapter',
			input: [block(''), block('  ')]
		},
		{ name: 'a chapter without blocks', fixture: 'import_empty_chapter', input: [] }
	])('decodes $name back to the editor’s document', ({ fixture, input }) => {
		const want = readFixture(fixture);
		expect(decoded(buildChapterDoc(input))).toEqual({ tree: want.tree, text: want.text });
	});
});
