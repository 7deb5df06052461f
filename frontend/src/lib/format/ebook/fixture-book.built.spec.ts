// The builder end to end on real chapter documents: every fixture chapter of the fixture script
// (every node and mark of the chapter schema, text outside the Basic Multilingual Plane, hard
// breaks, pending tracked changes) goes into one book, which the back end's own tlw-cmd packs;
// epubcheck must find no error in it, and pandoc must read each chapter's text as the back-end
// chapter readers read it (each fixture's recorded text, which the back end's reader tests hold
// equal to the reader). Needs the build: scripts/test-ebook.sh runs it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { exportEpub, SOURCE } from '../../../test/tlw-cmd';
import { fixtureNames, readFixture } from '../../../test/ydoc-fixtures';
import { clearChapterCache } from './chapter';
import { buildContent, type EbookChapterSource, type EbookPageRow } from './request';
import { numberLabel } from './settings';
import { XML_FORBIDDEN } from './xhtml';

// Chapters whose reading differs from the back end's, with the reason and what the book holds.
// None today: a chapter with something other than blocks at its root is read as the back end reads
// it, its blocks kept.
const KNOWN: Record<string, string> = {};

const names = fixtureNames();
const subtitleOf = (name: string) => `<${name}> & "more"`;
const headerOf = (name: string, i: number) =>
	`${numberLabel('chapter_word', i + 1)}\n\nFixture ${name}\n\n${subtitleOf(name)}\n\n`;

const chapters: EbookChapterSource[] = names.map((name, i) => ({
	id: i + 1,
	title: `Fixture ${name}`,
	subtitle: subtitleOf(name),
	content: readFixture(name).bytes,
	updated_at: 't',
	exclude_from_numbering: false,
	use_title_as_number: false,
	chapter_image_id: null
}));

const pages: EbookPageRow[] = [
	{
		id: 1,
		page_role: 'toc',
		title: 'Contents',
		content: '{"toc_title":"Contents & more"}',
		position: 'front'
	},
	{
		id: 2,
		page_role: 'free-form',
		title: 'For <A> & "B"',
		// A plain page is text as typed: its entity-like words stay words.
		content: 'For <A> & "B"\n\nand&nbsp;C',
		position: 'back',
		ebook_metadata_tag: 'dedication'
	}
];

const profile = {
	id: 1,
	chapter_headings_json: JSON.stringify({ number_enabled: true, number_format: 'chapter_word' }),
	paragraph_json: JSON.stringify({
		small_caps_enabled: true,
		small_caps_words: 3,
		apply_when: 'both'
	})
};

/** Runs a program to its end; its standard output, or an error with its exit status and output. */
function run(cmd: string, args: string[], cwd: string): Promise<string> {
	return new Promise((resolve, reject) => {
		const child = spawn(cmd, args, { cwd });
		let out = '';
		let err = '';
		child.stdout.on('data', (d: Buffer) => (out += d.toString('utf8')));
		child.stderr.on('data', (d: Buffer) => (err += d.toString('utf8')));
		child.on('error', reject);
		child.on('close', (code) =>
			code === 0
				? resolve(out)
				: reject(new Error(`${cmd} ${args.join(' ')} exited with ${code}: ${err}${out}`))
		);
	});
}

/**
 * What pandoc's plain text and the reader's text have in common. Pandoc marks struck text with
 * "~~", superscripts and subscripts as "^(…)" and "_(…)" or as their Unicode forms, list items with
 * "-" or "N." and a rule with a line of dashes; the reader writes none of these. The reader joins
 * top-level blocks with a blank line but runs hard breaks, list items and the blocks inside a time
 * jump together, where pandoc breaks lines and indents, so whitespace is left out on both sides:
 * the comparison is of every other character, in order.
 */
function pandocText(text: string): string {
	let s = text
		.replace(/~~/g, '')
		.replace(/^[ \t]*(?:-|\d+\.)[ \t]+/gm, '')
		.replace(/^-{20,}$/gm, '')
		.replace(/[\u00b2\u00b3\u00b9\u2070-\u209f]/g, (c) => c.normalize('NFKC'));
	for (let last = ''; last !== s;) {
		last = s;
		s = s.replace(/[\^_]\(([^()]*)\)/g, '$1');
	}
	return s.replace(/\s+/g, '');
}

// The book leaves out what XML cannot hold (a NUL, U+FFFF), as its content documents must.
const readerText = (text: string) => text.replace(XML_FORBIDDEN, '').replace(/\s+/g, '');

let dir = '';
let epubcheck = '';
let book = '';

beforeAll(async () => {
	clearChapterCache();
	const failed = vi.spyOn(console, 'error').mockImplementation(() => {});
	const content = buildContent({ profile, chapters, pages, exclusions: [] });
	expect(failed.mock.calls.map((c) => c[2] as string)).toEqual(
		Object.keys(KNOWN).map((name) => `Fixture ${name}`)
	);
	failed.mockRestore();
	dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-fixture-book-'));
	const request = {
		title: 'Fixture <Book> & "Co"',
		author: 'A & B',
		language: 'en',
		description: 'Every fixture chapter',
		...content,
		compression_level: 'none'
	};
	fs.writeFileSync(path.join(dir, 'book.epub'), exportEpub(dir, 'book', request));
	// epubcheck is a Java start of several seconds: one run, beside pandoc.
	[epubcheck, book] = await Promise.all([
		run('sh', [path.join(SOURCE, 'tests/fixtures/epub/epubcheck.sh'), 'book.epub'], dir),
		run('pandoc', ['-f', 'epub', '-t', 'plain', '--wrap=none', 'book.epub'], dir)
	]);
}, 180_000);

afterAll(() => {
	if (dir) {
		fs.rmSync(dir, { recursive: true, force: true });
	}
});

describe('the e-book of every fixture chapter', () => {
	it('passes epubcheck without an error', () => {
		expect(epubcheck.trim()).toBe('book.epub: none');
	});

	it("reads each chapter's heading and text as the back-end readers give them", () => {
		// Each chapter's heading (number, title, subtitle) opens its text and ends the one before.
		const starts = names.map((name, i) => {
			const at = book.indexOf(headerOf(name, i));
			expect(at, `the heading of ${name}`).toBeGreaterThanOrEqual(0);
			return at;
		});
		expect(starts).toEqual([...starts].sort((a, b) => a - b));
		const ends = [...starts.slice(1), book.indexOf('For <A> & "B"\n\nand&nbsp;C')];
		expect(ends.at(-1)).toBeGreaterThan(starts.at(-1) ?? 0);
		names.forEach((name, i) => {
			const body = book.slice(starts[i] + headerOf(name, i).length, ends[i]);
			const expected = name in KNOWN ? KNOWN[name] : readFixture(name).text;
			expect(pandocText(body), name).toBe(readerText(expected));
		});
		expect(names).toEqual(
			expect.arrayContaining([
				'schema_everything',
				'every_flag',
				'tracked_changes',
				'bold_deletion_and_insertion',
				'hard_break',
				'emoji_before_marker'
			])
		);
	});
});
