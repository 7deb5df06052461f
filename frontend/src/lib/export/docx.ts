// The Word document of the export: one section per chapter, its title as a first-level heading,
// then the chapter's paragraphs in Times New Roman.
import {
	AlignmentType,
	BorderStyle,
	Document,
	HeadingLevel,
	Packer,
	Paragraph,
	TextRun,
	type ISectionOptions
} from 'docx';
import { docxBlocks, type Alignment, type Block, type ExportChapter } from './markup';

const FONT = 'Times New Roman';

const HEADINGS = {
	1: HeadingLevel.HEADING_1,
	2: HeadingLevel.HEADING_2,
	3: HeadingLevel.HEADING_3
} as const;

const ALIGNMENTS = {
	center: AlignmentType.CENTER,
	right: AlignmentType.RIGHT,
	justify: AlignmentType.JUSTIFIED
} as const;

const PAGE = {
	size: { width: 11906, height: 16838 },
	margin: { top: 1440, right: 1440, bottom: 1440, left: 1440, header: 708, footer: 708, gutter: 0 }
};

function alignment(a: Alignment) {
	return a === null ? undefined : ALIGNMENTS[a];
}

function blockParagraph(block: Block): Paragraph {
	if (block.kind === 'rule') {
		return new Paragraph({
			alignment: AlignmentType.CENTER,
			spacing: { before: 400, after: 400 },
			children: [new TextRun({ text: '* * *', font: FONT, size: 24 })]
		});
	}
	return new Paragraph({
		heading: block.heading === null ? undefined : HEADINGS[block.heading],
		alignment: alignment(block.alignment),
		indent: block.quote ? { left: 720 } : undefined,
		border: block.quote
			? { left: { style: BorderStyle.SINGLE, size: 6, color: '999999', space: 1 } }
			: undefined,
		children: block.runs.map((r) =>
			r.lineBreak
				? new TextRun({ break: 1 })
				: new TextRun({
						text: r.text,
						font: FONT,
						size: 24,
						bold: r.bold,
						italics: r.italic,
						strike: r.strike,
						underline: r.underline ? {} : undefined
					})
		)
	});
}

function chapterSection(chapter: ExportChapter, first: boolean): ISectionOptions {
	return {
		properties: { page: PAGE },
		children: [
			new Paragraph({
				heading: HeadingLevel.HEADING_1,
				pageBreakBefore: !first,
				spacing: { after: 400 },
				children: [new TextRun({ text: chapter.title, bold: true, font: FONT, size: 32 })]
			}),
			...docxBlocks(chapter.html).map(blockParagraph)
		]
	};
}

const headingStyle = (
	id: string,
	name: string,
	size: number,
	before: number,
	after: number,
	italics = false
) => ({
	id,
	name,
	basedOn: 'Normal',
	next: 'Normal',
	quickFormat: true,
	run: { font: FONT, size, bold: true, italics, color: '000000' },
	paragraph: { spacing: { before, after } }
});

/** The DOCX package's bytes. */
export async function docxBytes(
	chapters: readonly ExportChapter[],
	title: string
): Promise<Uint8Array> {
	const sections =
		chapters.length === 0
			? [{ properties: { page: PAGE }, children: [new Paragraph({})] }]
			: chapters.map((c, i) => chapterSection(c, i === 0));
	const doc = new Document({
		creator: 'TLW - Total Literary Workspace',
		title,
		styles: {
			paragraphStyles: [
				headingStyle('Heading1', 'Heading 1', 32, 240, 120),
				headingStyle('Heading2', 'Heading 2', 28, 200, 100),
				headingStyle('Heading3', 'Heading 3', 24, 160, 80, true)
			]
		},
		sections
	});
	return Packer.pack(doc, 'uint8array');
}
