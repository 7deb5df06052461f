import { describe, expect, it } from 'vitest';
import { yXmlFragmentToProseMirrorRootNode } from '@tiptap/y-tiptap';
import { chapterSchema } from './kit';
import { createChapterDoc } from './chapter-doc';
import { countTextWords, editorRange, editorWordCount, plainTextWithMap } from './plain-text';
import fs from 'node:fs';
import path from 'node:path';
import { fixtureNames, hasPendingChanges, readFixture, readerText } from '../../test/ydoc-fixtures';

const schema = chapterSchema();

function pmDoc(bytes: Uint8Array) {
	const { doc, fragment } = createChapterDoc(bytes);
	const node = yXmlFragmentToProseMirrorRootNode(fragment, schema);
	doc.destroy();
	return node;
}

describe('the editor plain text', () => {
	it('equals the back end plain text of every fixture without pending changes, one map entry per character', () => {
		const checked: string[] = [];
		for (const name of fixtureNames()) {
			const fixture = readFixture(name);
			if (name === 'content_types' || hasPendingChanges(fixture.tree)) {
				continue;
			}
			const doc = pmDoc(fixture.bytes);
			const plain = plainTextWithMap(doc);
			expect(plain.text, name).toBe(fixture.text);
			expect(plain.map.length, name).toBe(Array.from(fixture.text).length);
			// Each mapped character is that character of the document (separators map to a block).
			// One assertion per fixture: an assertion per character costs more than the whole check.
			const wrong = Array.from(plain.text).flatMap((ch, i) => {
				const pos = plain.map[i];
				return ch === '\n' || doc.textBetween(pos, pos + ch.length) === ch ? [] : [`@${i} ${ch}`];
			});
			expect(wrong, name).toEqual([]);
			checked.push(name);
		}
		expect(checked).toEqual(
			expect.arrayContaining([
				'hard_break',
				'merged_surrogate_splits',
				'bullet_list',
				'ordered_list_nested',
				'sections_basic',
				'time_jump_runs_together',
				'state_id_forms'
			])
		);
	});

	it('maps a range of characters past a character outside the BMP', () => {
		const doc = schema.node('doc', null, [
			schema.node('paragraph', null, [schema.text('a🐦b')]),
			schema.node('paragraph', null, [schema.text('cd')])
		]);
		const plain = plainTextWithMap(doc);
		expect(plain.text).toBe('a🐦b\n\ncd');
		// The separators map to the start of the second block.
		expect(plain.map).toEqual([1, 2, 4, 7, 7, 7, 8]);
		expect(editorRange(plain, 1, 2)).toEqual({ from: 2, to: 4 });
		expect(editorRange(plain, 5, 7)).toEqual({ from: 7, to: 9 });
		expect(editorRange(plain, 6, 9)).toBeNull();
	});
});

// The rows the back end's stored count is checked against too (tests/ydoc/readers_test.cpp).
const WORD_COUNTS = JSON.parse(
	fs.readFileSync(path.resolve(process.cwd(), '../tests/fixtures/words/word_counts.json'), 'utf8')
) as { text: string; words: number; why: string }[];

describe('the live word count', () => {
	it.each(WORD_COUNTS)('$why: $text has $words words', ({ text, words }) => {
		expect(countTextWords(text)).toBe(words);
	});

	it('counts block by block, so words of two blocks never join', () => {
		const doc = schema.node('doc', null, [
			schema.node('paragraph', null, [schema.text('one')]),
			schema.node('paragraph', null, [schema.text('two')])
		]);
		expect(editorWordCount(doc)).toBe(2);
	});

	it('gives every fixture document the stored count, pending tracked changes included', () => {
		const checked: string[] = [];
		for (const name of fixtureNames()) {
			// Nodes the editor schema does not hold (it is the reader's vocabulary test).
			if (name === 'content_types') {
				continue;
			}
			const fixture = readFixture(name);
			checked.push(name);
			const { doc, fragment } = createChapterDoc(fixture.bytes);
			const stored = countTextWords(readerText(fragment));
			doc.destroy();
			expect(editorWordCount(pmDoc(fixture.bytes)), name).toBe(stored);
		}
		expect(checked).toContain('tracked_changes');
	});
});
