// The size estimate against the file the back end really writes: public-domain novels of the
// shared corpus (TLW_CORPUS_DIR, or the folder beside the repository), whole and as three-chapter
// excerpts, built into e-books of text by the builder and packed by tlw-cmd. The export panel
// promises a file within about 5% of the estimate at level "none". Needs the build
// (scripts/test-ebook.sh runs it); without the corpus the cases are skipped.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it, vi } from 'vitest';
import type { ImportBlock } from '$lib/api';
import { buildChapterDoc } from '$lib/import/chapter-docs';
import { fakeBridge } from '../../../test/fake-bridge';
import { exportEpub, SOURCE } from '../../../test/tlw-cmd';
import { estimateSize } from './estimate';
import { buildContent, type EbookChapterSource } from './request';

const CORPUS = process.env.TLW_CORPUS_DIR ?? path.join(SOURCE, '..', 'shared', 'corpus');
const CHAPTERS = path.join(CORPUS, 'austen', 'chapters');
const haveCorpus = fs.existsSync(CHAPTERS);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-estimate-'));
afterAll(() => fs.rmSync(dir, { recursive: true, force: true }));

/** A corpus chapter file as the import makes it: its first line the title, one block a paragraph. */
function chapter(file: string, id: number): EbookChapterSource {
	const [title, ...paragraphs] = fs
		.readFileSync(file, 'utf8')
		.split('\n')
		.filter((l) => l.trim() !== '');
	const blocks: ImportBlock[] = paragraphs.map((text) => ({
		text,
		runs: [
			{
				text,
				bold: false,
				italic: false,
				underline: false,
				strike: false,
				superscript: false,
				subscript: false
			}
		],
		style: 'Normal',
		pageBreakBefore: false,
		isHeading: false
	}));
	return {
		id,
		title,
		subtitle: null,
		content: buildChapterDoc(blocks),
		updated_at: 't',
		exclude_from_numbering: false,
		use_title_as_number: false,
		chapter_image_id: null
	};
}

/** The size in bytes of the EPUB that tlw-cmd writes for these chapters at level "none". */
function exported(name: string, chapters: EbookChapterSource[]): number {
	const profile = { id: 1, chapter_headings_json: '{}', paragraph_json: '{}' };
	const content = buildContent({ profile, chapters, pages: [], exclusions: [] });
	const request = {
		title: name,
		author: 'A',
		language: 'en',
		description: '',
		...content,
		compression_level: 'none'
	};
	return exportEpub(dir, name, request).length;
}

describe.skipIf(!haveCorpus)('the size estimate of a book of text', () => {
	it.each([
		['pride-and-prejudice', 3],
		['pride-and-prejudice', Infinity],
		['persuasion', Infinity],
		['northanger-abbey', Infinity]
	])(
		'%s, %d chapters: within 5% of the written file',
		async (novel, count) => {
			vi.spyOn(console, 'error').mockImplementation(() => {});
			fakeBridge.handler = () => null;
			const files = fs.readdirSync(path.join(CHAPTERS, novel)).sort().slice(0, count);
			const chapters = files.map((f, i) => chapter(path.join(CHAPTERS, novel, f), i + 1));
			const written = exported(`${novel}-${files.length}`, chapters);
			const estimate = (await estimateSize(chapters, [], 'none')).total;
			expect(
				Math.abs(estimate - written) / written,
				`estimate ${estimate}, written ${written}`
			).toBeLessThan(0.05);
		},
		120_000
	);
});
