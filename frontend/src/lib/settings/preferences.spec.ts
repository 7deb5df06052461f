import { describe, expect, it } from 'vitest';
import { preference } from './preferences';

describe('preference', () => {
	it.each([
		['spellLanguage', {}, 'en_US'],
		['spellLanguage', { spellLanguage: '' }, 'en_US'],
		['spellLanguage', { spellLanguage: 'en_GB' }, 'en_GB'],
		['keySoundSet', { keySoundSet: '' }, 'off'],
		['keySoundVolume', {}, 0.5],
		['keySoundVolume', { keySoundVolume: 0 }, 0],
		['leftPanelWidth', { leftPanelWidth: 0 }, 230],
		['rightPanelWidth', { rightPanelWidth: 400 }, 400],
		['formatSidebarWidth', {}, 320],
		['backupInterval', { backupInterval: 0 }, 0],
		['typewriterMode', { typewriterMode: false }, false],
		['editorWidth', { editorWidth: '' }, 'regular'],
		['projectsDir', { projectsDir: '' }, null],
		['projectsDir', { projectsDir: 42 }, null],
		['projectOrder', { projectOrder: 'a.tlw' }, null],
		['projectOrder', { projectOrder: ['a.tlw', 3] }, null],
		['projectOrder', { projectOrder: ['b.tlw', 'a.tlw'] }, ['b.tlw', 'a.tlw']],
		['backupInterval', { backupInterval: '30' }, 60],
		['keySoundVolume', { keySoundVolume: null }, 0.5],
		['typewriterMode', { typewriterMode: 'yes' }, false],
		['spellLanguage', { spellLanguage: ['en_GB'] }, 'en_US'],
		['themeOverrides', { themeOverrides: [] }, {}],
		['themeOverrides', { themeOverrides: { '--tlw-bg': '#000000' } }, { '--tlw-bg': '#000000' }]
	] as const)('%s of %o is %o', (key, settings, value) => {
		expect(preference(settings, key)).toEqual(value);
	});
});
