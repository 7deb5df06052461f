import { describe, expect, it } from 'vitest';
import { backupIntervalFrom, initialThemeChoice, projectDeleteConfirmed } from './home';

describe('projectDeleteConfirmed', () => {
	it.each([
		['delete', true],
		['DELETE', true],
		['Delete', true],
		['delete ', false],
		[' delete ', false],
		['', false]
	])('%o: %s', (text, ok) => {
		expect(projectDeleteConfirmed(text)).toBe(ok);
	});
});

describe('backupIntervalFrom', () => {
	it.each([
		['60', 60],
		['7.5', 7],
		['', 0],
		['abc', 0],
		['0', 0],
		['1440', 1440]
	])('%o is stored as %d', (text, minutes) => {
		expect(backupIntervalFrom(text)).toBe(minutes);
	});
});

describe('initialThemeChoice', () => {
	it.each([
		[{}, 'default'],
		[{ themeOverrides: {} }, 'default'],
		[{ themeOverrides: { '--tlw-bg': '#000000' } }, 'custom'],
		[{ themeOverrides: { '--tlw-bg': '#000000' }, themePreset: 'dark' }, 'dark'],
		[{ themePreset: 'retro' }, 'retro'],
		[{ themeOverrides: 'bad' }, 'default'],
		[{ themeOverrides: ['#000000'] }, 'default']
	])('%o opens on %s', (settings, choice) => {
		expect(initialThemeChoice(settings)).toBe(choice);
	});
});
