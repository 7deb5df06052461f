import { describe, expect, it } from 'vitest';
import {
	bookDeleteConfirmed,
	isCompact,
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
