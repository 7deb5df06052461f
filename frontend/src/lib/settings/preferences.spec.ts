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
		['projectsDir', { projectsDir: '' }, null]
	] as const)('%s of %o is %o', (key, settings, value) => {
		expect(preference(settings, key)).toEqual(value);
	});
});
