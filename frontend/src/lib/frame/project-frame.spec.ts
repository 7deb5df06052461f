import { describe, expect, it } from 'vitest';
import {
	bookDeleteConfirmed,
	isCompact,
	manuscriptTitle,
	pageTitle,
	routeFilenameProblem,
	sectionFromPath,
	shortBookTitle,
	zoomFactor
} from './project-frame';

describe('sectionFromPath', () => {
	it.each([
		['/project/novel.tlw', 'editor'],
		['/project/novel.tlw/', 'editor'],
		['/project/novel.tlw/kanban', 'kanban'],
		['/project/novel.tlw/sprints/12', 'sprints'],
		['/project/novel.tlw/book-settings', 'book-settings'],
		['/project/novel.tlw/entity-config', 'entity-config'],
		['/project/stats.tlw', 'editor'],
		['/project/my-kanban.tlw/outline', 'outline'],
		['/project/kanban/timeflow', 'kanban']
	])('%s is %s', (path, section) => {
		expect(sectionFromPath(path)).toBe(section);
	});
});

describe('shortBookTitle', () => {
	it.each([
		[null, 'Book'],
		['', 'Book'],
		['Winter', 'Winter'],
		['12345678901234567890', '12345678901234567890'],
		['The Long Winter Of Ashes', 'The Long Winter Of A…'],
		['The Long Winter Of  Ash', 'The Long Winter Of…'],
		['Ünïcödé títlé wíth áccents', 'Ünïcödé títlé wíth á…']
	])('%o shows as %o', (title, shown) => {
		expect(shortBookTitle(title)).toBe(shown);
	});
});

describe('manuscriptTitle', () => {
	it.each([
		{ book: 'The Quiet Harbour', file: 'the-quiet-harbour.tlw', want: 'The Quiet Harbour' },
		{ book: '  Winter ', file: 'novel.tlw', want: 'Winter' },
		{ book: '', file: 'novel.tlw', want: 'novel' },
		{ book: '   ', file: 'novel.tlw', want: 'novel' },
		{ book: null, file: 'novel.tlw', want: 'novel' }
	])('book $book in $file shows $want', ({ book, file, want }) => {
		expect(manuscriptTitle(book, file)).toBe(want);
	});
});

describe('pageTitle', () => {
	it.each([
		{ section: 'editor', title: 'Winter', want: 'Editor — Winter' },
		{ section: 'timeflow', title: 'Winter', want: 'Time Flow — Winter' },
		{ section: 'book-settings', title: 'Winter', want: 'Book Settings — Winter' },
		{ section: 'outline', title: '', want: 'Chapter Outline' }
	] as const)('$section of $title', ({ section, title, want }) => {
		expect(pageTitle(section, title)).toBe(want);
	});
});

describe('compact layout', () => {
	it.each([
		// root font size, window width, compact
		['16px', 1449, true],
		['16px', 1450, false],
		['14px', 1268, true],
		['14px', 1268.75, false],
		['20px', 1812, true],
		['20px', 1812.5, false],
		['', 1449, true],
		['bogus', 1450, false]
	])('at %s a %d px window is compact: %s', (size, width, compact) => {
		expect(isCompact(width, zoomFactor(size))).toBe(compact);
	});
});

describe('routeFilenameProblem', () => {
	it.each([
		['novel.tlw', null],
		['Café Noir.tlw', null],
		['../novel.tlw', '"../novel.tlw" is not a project file name'],
		['a/b.tlw', '"a/b.tlw" is not a project file name'],
		['a\\b.tlw', '"a\\b.tlw" is not a project file name'],
		['..', '".." is not a project file name'],
		['.', '"." is not a project file name'],
		['', '"" is not a project file name'],
		['novel.db', '"novel.db" is not a project file (.tlw)'],
		['.tlw', '".tlw" is not a project file (.tlw)']
	])('%o: %o', (name, problem) => {
		expect(routeFilenameProblem(name)).toBe(problem);
	});
});

describe('bookDeleteConfirmed', () => {
	it.each([
		['delete', true],
		['DELETE', true],
		[' delete ', true],
		['delete ', true],
		['deleted', false],
		['', false]
	])('%o: %s', (text, ok) => {
		expect(bookDeleteConfirmed(text)).toBe(ok);
	});
});
