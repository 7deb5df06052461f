// The keys of the settings file with their defaults. A reader takes a key's stored value, or the
// default when the key is absent or holds a value of another type (the file is hand-editable);
// an empty text in the text keys and a width of 0 count as absent.
import type { Settings } from './settings';

export interface Preferences {
	projectsDir: string | null;
	projectOrder: string[] | null;
	spellLanguage: string;
	typewriterMode: boolean;
	disableSmartQuotes: boolean;
	disableAutoCapitalize: boolean;
	editorWidth: string;
	showChapterTabs: boolean;
	keySoundSet: string;
	keySoundVolume: number;
	kanbanTruncateCards: boolean;
	backupInterval: number;
	formatLengthUnit: string;
	uiScale: number;
	themePreset: string | null;
	themeOverrides: Record<string, string>;
	leftPanelWidth: number;
	rightPanelWidth: number;
	formatSidebarWidth: number;
	formatClipboard: Record<string, unknown> | null;
}

export const PREFERENCE_DEFAULTS: Readonly<Preferences> = {
	projectsDir: null,
	projectOrder: null,
	spellLanguage: 'en_US',
	typewriterMode: false,
	disableSmartQuotes: false,
	disableAutoCapitalize: false,
	editorWidth: 'regular',
	showChapterTabs: false,
	keySoundSet: 'off',
	keySoundVolume: 0.5,
	kanbanTruncateCards: false,
	backupInterval: 60,
	formatLengthUnit: 'in',
	uiScale: 1,
	themePreset: null,
	themeOverrides: {},
	leftPanelWidth: 230,
	rightPanelWidth: 260,
	formatSidebarWidth: 320,
	formatClipboard: null
};

const EMPTY_TEXT_IS_ABSENT = new Set([
	'projectsDir',
	'spellLanguage',
	'editorWidth',
	'keySoundSet',
	'formatLengthUnit',
	'themePreset'
]);
const ZERO_IS_ABSENT = new Set(['leftPanelWidth', 'rightPanelWidth', 'formatSidebarWidth']);

type Kind = 'string' | 'boolean' | 'number' | 'list' | 'object';

/** The type each key's value must have; a key whose default is null says it here. */
const KINDS: Record<keyof Preferences, Kind> = {
	projectsDir: 'string',
	projectOrder: 'list',
	spellLanguage: 'string',
	typewriterMode: 'boolean',
	disableSmartQuotes: 'boolean',
	disableAutoCapitalize: 'boolean',
	editorWidth: 'string',
	showChapterTabs: 'boolean',
	keySoundSet: 'string',
	keySoundVolume: 'number',
	kanbanTruncateCards: 'boolean',
	backupInterval: 'number',
	formatLengthUnit: 'string',
	uiScale: 'number',
	themePreset: 'string',
	themeOverrides: 'object',
	leftPanelWidth: 'number',
	rightPanelWidth: 'number',
	formatSidebarWidth: 'number',
	formatClipboard: 'object'
};

function hasKind(value: unknown, kind: Kind): boolean {
	switch (kind) {
		case 'string':
		case 'boolean':
			return typeof value === kind;
		case 'number':
			return typeof value === 'number' && Number.isFinite(value);
		case 'list':
			return Array.isArray(value) && value.every((v) => typeof v === 'string');
		case 'object':
			return value !== null && typeof value === 'object' && !Array.isArray(value);
	}
}

/** The stored value of `key`, or its default when the key is absent, counts as absent or has
 *  another type than the key's. */
export function preference<K extends keyof Preferences>(
	settings: Settings,
	key: K
): Preferences[K] {
	const value = settings[key];
	if (
		value === undefined ||
		!hasKind(value, KINDS[key]) ||
		(EMPTY_TEXT_IS_ABSENT.has(key) && value === '') ||
		(ZERO_IS_ABSENT.has(key) && value === 0)
	) {
		return PREFERENCE_DEFAULTS[key];
	}
	return value as Preferences[K];
}
