import { describe, expect, it } from 'vitest';
import {
	checkNewStatus,
	parseStatusList,
	statusRole,
	typedStatusName,
	writeStatusList,
	type CustomStatus
} from './statuses';

const list: CustomStatus[] = [
	{ name: 'Research', color: '#6b46c1' },
	{ name: 'Needs work', color: '#aabbcc' }
];

describe('reading a stored list', () => {
	it.each([
		['absent', null, []],
		['empty', '', []],
		[
			'one valid entry among an empty piece, no colour, a leading colour and five digits',
			'Research#6b46c1;;Draft;#112233;Short#12345',
			[{ name: 'Research', color: '#6b46c1' }]
		],
		[
			'names trimmed, either letter case',
			'  Needs work #AAbbCC',
			[{ name: 'Needs work', color: '#AAbbCC' }]
		],
		[
			'spaces after the colour drop the entry',
			'Late#112233 ;Ok#445566',
			[{ name: 'Ok', color: '#445566' }]
		],
		['a blank name is dropped', '   #112233;A#1122334', []],
		['the first "#" divides', 'Odd#11#2233', []]
	])('%s', (_, value, expected) => {
		expect(parseStatusList(value)).toEqual(expected);
	});

	it('writes entries joined by ";" and reads them back', () => {
		const written = writeStatusList([
			{ name: 'Needs work', color: '#aabbcc' },
			{ name: 'Polished', color: '#112233' }
		]);
		expect(written).toBe('Needs work#aabbcc;Polished#112233');
		expect(parseStatusList(written).map((s) => s.name)).toEqual(['Needs work', 'Polished']);
		expect(writeStatusList([])).toBe('');
	});
});

describe('adding a status', () => {
	it.each([
		['', 'Name is required.'],
		['    ', 'Name is required.'],
		['Done', 'That matches a built-in status.'],
		['To Do', 'That matches a built-in status.'],
		['research', 'Already exists.'],
		['  NEEDS   WORK ', 'Already exists.']
	])('%j is refused with %j', (typed, message) => {
		expect(checkNewStatus(typed, list)).toEqual({ ok: false, message });
	});

	it.each([
		['final', 'final'],
		['to do', 'to do'],
		['  Second   draft  ', 'Second draft']
	])('%j is accepted as %j', (typed, name) => {
		expect(checkNewStatus(typed, list)).toEqual({ ok: true, name });
	});

	it('keeps only letters and spaces while typing, at most 24', () => {
		expect(typedStatusName('Draft #2, v3!')).toBe('Draft  v');
		expect(typedStatusName('abcdefghijklmnopqrstuvwxyzABC')).toBe('abcdefghijklmnopqrstuvwx');
	});
});

it.each([
	['', 'none'],
	['To Do', 'todo'],
	['Done', 'done'],
	['Attention Required', 'attention'],
	['Research', 'custom'],
	['research', 'orphan'],
	['Removed', 'orphan']
])('status %j has the role %s', (status, role) => {
	expect(statusRole(status, list)).toBe(role);
});
