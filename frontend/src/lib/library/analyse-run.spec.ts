import { beforeEach, describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import {
	analyseParams,
	analyseWindowTitle,
	chapterMetrics,
	metricText,
	runAnalysis,
	saveAnalysis,
	titleFromPath,
	type RunState
} from './analyse-run';

const FILE = '/home/a/Manuscripts/Emma.tlw';

const CHAPTERS = [
	{ chapter_id: 1, chapter_title: 'One', total_words: 1200 },
	{ chapter_id: 2, chapter_title: 'Two', total_words: 801 }
];

// Answers of a small manuscript; `failing` names commands that fail with their name as the text.
function answer(failing: string[] = []) {
	return (cmd: string) => {
		if (failing.includes(cmd)) {
			throw `${cmd} broke`;
		}
		switch (cmd) {
			case 'get_all_chapter_word_counts':
				return [
					[1, 1000],
					[2, 800]
				];
			case 'chapter_analysis':
				return CHAPTERS;
			case 'pacing_analysis':
				return [
					{ chapter_id: 1, chapter_title: 'One', sentence_lengths: [3, 9], sentence_texts: ['x'] }
				];
			case 'word_frequency':
				return [{ word: 'the', total_count: 40, chapters: [], clusters: [] }];
			case 'get_active_book':
				return { id: 1, title: ' Emma: A Novel ' };
			default:
				return {};
		}
	};
}

describe('runAnalysis', () => {
	beforeEach(() => {
		fakeBridge.reset();
		fakeBridge.files.set(FILE, '');
	});

	it('opens, runs the seven analyses in order, closes, and reports every step', async () => {
		fakeBridge.handler = answer();
		const seen: RunState[] = [];
		const end = await runAnalysis(FILE, async (s) => {
			seen.push(s);
		});
		expect(fakeBridge.calls.map((c) => c.cmd)).toEqual([
			'open_project',
			'get_active_book',
			'get_all_chapter_word_counts',
			'chapter_analysis',
			'pacing_analysis',
			'readability_analysis',
			'paragraph_length_analysis',
			'adverb_analysis',
			'weak_word_analysis',
			'word_frequency',
			'close_project'
		]);
		expect(fakeBridge.calls[0].args).toEqual({ filepath: FILE });
		expect(fakeBridge.calls.find((c) => c.cmd === 'word_frequency')?.args).toEqual({
			minLength: 1,
			minCount: 5,
			windowSize: null
		});
		expect(end.status).toBe('done');
		// The saved title is the book's, not the file name's.
		expect(end.bookTitle).toBe('Emma: A Novel');
		// The chapter analysis adds up to more than the chapter counts, so it wins.
		expect(end.wordCount).toBe(2001);
		expect(end.results.pacing).toEqual([
			{ chapter_id: 1, chapter_title: 'One', sentence_lengths: [3, 9] }
		]);
		expect(Object.keys(end.results)).toEqual([
			'chapter',
			'pacing',
			'readability',
			'paragraphs',
			'adverbs',
			'weakwords',
			'frequency'
		]);
		expect(seen[0]).toMatchObject({ status: 'running', label: 'Opening project…', finished: 0 });
		expect(seen.filter((s) => s.label === 'Readability (FK grade)').map((s) => s.finished)).toEqual(
			[2, 3]
		);
		expect(seen.at(-1)).toMatchObject({ status: 'done', label: '', finished: 7 });
		expect(fakeBridge.emitted.map((e) => e.event)).toEqual([
			'analysis-run-started',
			'analysis-run-ended'
		]);
	});

	it('keeps a failing step as its error and goes on; a failed count leaves 0 unless chapters say more', async () => {
		fakeBridge.handler = answer([
			'pacing_analysis',
			'get_all_chapter_word_counts',
			'close_project'
		]);
		const end = await runAnalysis(FILE, async () => {});
		expect(end.status).toBe('done');
		expect(end.results.pacing).toEqual({ error: 'pacing_analysis broke' });
		expect(end.results.frequency).toEqual([{ word: 'the', total_count: 40 }]);
		expect(end.wordCount).toBe(2001);
	});

	it('ends in error when the project cannot be opened, and still closes it', async () => {
		fakeBridge.handler = answer(['open_project']);
		const end = await runAnalysis(FILE, async () => {});
		expect(end).toMatchObject({ status: 'error', message: 'open_project broke' });
		expect(fakeBridge.calls.map((c) => c.cmd)).toEqual(['open_project', 'close_project']);
	});

	it.each([
		['', 'No project file specified'],
		['/home/a/Manuscripts/Gone.tlw', 'Project file not found']
	])('%o ends in error before any command', async (path, message) => {
		const end = await runAnalysis(path, async () => {});
		expect(end).toMatchObject({ status: 'error', message });
		expect(fakeBridge.calls).toEqual([]);
		expect(fakeBridge.emitted).toEqual([]);
	});
});

describe('saveAnalysis', () => {
	beforeEach(() => fakeBridge.reset());

	const book = {
		target: 'user' as const,
		title: ' Emma ',
		author: '',
		filepath: FILE,
		wordCount: 2001,
		results: { frequency: [{ word: 'the', total_count: 40 }], chapter: CHAPTERS }
	};

	it('sends the compact JSON in step order and tells every window', async () => {
		fakeBridge.handler = () => 'user:7';
		expect(await saveAnalysis(book)).toBe('Saved " Emma " to your comparison library.');
		expect(fakeBridge.calls).toEqual([
			{
				cmd: 'save_library_book',
				args: {
					target: 'user',
					title: ' Emma ',
					author: '',
					source: 'Emma.tlw',
					wordCount: 2001,
					analysesJson: JSON.stringify({ chapter: CHAPTERS, frequency: book.results.frequency })
				}
			}
		]);
		expect(fakeBridge.emitted).toEqual([
			{ label: '*', event: 'library-changed', payload: { id: 'user:7' } }
		]);
	});

	it('answers the failure text and tells no one', async () => {
		fakeBridge.handler = () => {
			throw 'disk full';
		};
		expect(await saveAnalysis({ ...book, target: 'seed' })).toBe('Save failed: disk full');
		expect(fakeBridge.emitted).toEqual([]);
	});
});

describe('route and figures', () => {
	it.each([
		['?filepath=%2Fa%2FB.tlw&target=user', '/a/B.tlw', 'user', 'B'],
		['?filepath=C%3A%5Cx%5CDraft.tlw&target=seed', 'C:\\x\\Draft.tlw', 'seed', 'Draft'],
		['?filepath=%2Fa%2Fnotes.TLW&target=SEED', '/a/notes.TLW', 'user', 'notes.TLW'],
		['?filepath=%2Fa%2F', '/a/', 'user', 'Untitled'],
		['', '', 'user', 'Untitled']
	])('%s', (query, filepath, target, title) => {
		expect(analyseParams(new URLSearchParams(query))).toEqual({ filepath, target });
		expect(titleFromPath(filepath)).toBe(title);
	});

	it.each([
		['/a/pride-and-prejudice.tlw', 'Pride and Prejudice', 'Pride and Prejudice'],
		['/a/pride-and-prejudice.tlw', '  ', 'pride-and-prejudice'],
		['/a/emma.tlw', null, 'emma']
	])('the window of %s with the book title %j is titled %j', (filepath, bookTitle, title) => {
		expect(analyseWindowTitle(filepath, bookTitle)).toBe(title);
	});

	it.each([
		[undefined, '—'],
		[NaN, '—'],
		['n/a', 'n/a'],
		[12345, (12345).toLocaleString()],
		[3.14159, '3.1'],
		[12345.678, '12345.7']
	])('metricText(%o) is %o', (value, text) => {
		expect(metricText(value)).toBe(text);
	});

	it('chapter metrics need a chapter list', () => {
		expect(chapterMetrics({ error: 'x' })).toBeNull();
		expect(chapterMetrics([])).toEqual({ chapters: 0, totalWords: 0, avgChapter: '0 wd' });
		expect(chapterMetrics(CHAPTERS)).toMatchObject({
			chapters: 2,
			totalWords: 2001,
			avgChapter: '1001 wd'
		});
	});
});
