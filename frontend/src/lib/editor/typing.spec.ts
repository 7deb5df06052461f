import { describe, expect, it } from 'vitest';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import { chapterSchema } from './kit';
import { isSoundKey, isWordCommit, keySoundFor } from './typing';

const schema = chapterSchema();

function stateAt(text: string, caret: number, anchor = caret) {
	const doc = schema.node('doc', null, [
		schema.node('paragraph', null, text ? [schema.text(text)] : [])
	]);
	const state = EditorState.create({ schema, doc });
	return state.apply(state.tr.setSelection(TextSelection.create(state.doc, anchor + 1, caret + 1)));
}

describe('word commits', () => {
	it.each([
		['word', 4, ' ', true],
		['word ', 5, ' ', false], // a second space
		['word', 4, 'Enter', true],
		['word', 4, 'a', false],
		['', 0, ' ', false],
		['two words', 3, ' ', true], // inside the text: "two|"
		['word\u00a0', 5, ' ', false] // after white space of another kind
	])('%j with the caret at %i and key %j commits: %s', (text, caret, key, commits) => {
		expect(isWordCommit(stateAt(text, caret), key)).toBe(commits);
	});

	it('does not commit over a selection', () => {
		expect(isWordCommit(stateAt('word', 4, 0), ' ')).toBe(false);
	});
});

describe('typing sounds', () => {
	const key = (
		k: string,
		mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}
	) => ({
		key: k,
		ctrlKey: false,
		metaKey: false,
		altKey: false,
		...mods
	});

	it.each([
		[key('a'), true],
		[key('Enter'), true],
		[key('Backspace'), true],
		[key('é'), true],
		[key('ArrowLeft'), false],
		[key('Shift'), false],
		[key('a', { ctrlKey: true }), false],
		[key('a', { altKey: true }), false]
	])('%j plays a sound: %s', (e, plays) => expect(isSoundKey(e)).toBe(plays));

	it.each([
		['a', 0, 'stroke'],
		[' ', 4, 'space'],
		[' ', 4.5, 'return'],
		['Enter', 22, 'return'],
		['Enter', 0, 'stroke'],
		['x', -20, 'stroke']
	])('%j with the caret dropping %d px plays %s', (k, drop, sound) => {
		expect(keySoundFor(k, drop)).toBe(sound);
	});
});
