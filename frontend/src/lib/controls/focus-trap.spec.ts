import { afterEach, describe, expect, it } from 'vitest';
import { CLOSE_MARK, openingFocus, tabbableIn, trapFocus } from './focus-trap';

// A page with an opener button and, over it, a dialog drawn from `html`.
function page(html: string) {
	document.body.innerHTML = `<button id="opener">Chapter settings</button><button id="behind">Under the backdrop</button><div id="dialog" role="dialog" aria-modal="true">${html}</div>`;
	const opener = document.getElementById('opener') as HTMLButtonElement;
	opener.focus();
	return { opener, dialog: document.getElementById('dialog') as HTMLElement };
}

const byId = (id: string) => document.getElementById(id) as HTMLElement;
const settle = () => new Promise<void>((r) => queueMicrotask(r));

/**
 * Presses Tab (or Shift+Tab) where the focus is; false when the trap took the key. Shift+Tab comes
 * as the window's toolkit sends it: a key without a name, on the Tab key.
 */
function tab(shift = false): boolean {
	const target = document.activeElement ?? document.body;
	const key = shift ? { key: 'Unidentified', code: 'Tab' } : { key: 'Tab', code: 'Tab' };
	return target.dispatchEvent(
		new KeyboardEvent('keydown', { ...key, shiftKey: shift, bubbles: true, cancelable: true })
	);
}

const SETTINGS = `
	<header><h2>Chapter Settings</h2><button id="x" ${CLOSE_MARK}>×</button></header>
	<input id="title" placeholder="Chapter title">
	<input id="gone" type="hidden">
	<button id="off" disabled>Off</button>
	<button id="folded" style="display: none">Folded</button>
	<div hidden><input id="hid"></div>
	<span id="skip" tabindex="-1">Not in the order</span>
	<button id="cancel">Cancel</button>
	<button id="save">Save</button>`;

afterEach(() => {
	document.body.innerHTML = '';
});

describe('a modal dialog holding the focus', () => {
	it('reaches only the controls a user could Tab to, and opens on the first field', () => {
		const { dialog } = page(SETTINGS);
		expect(tabbableIn(dialog).map((e) => e.id)).toEqual(['x', 'title', 'cancel', 'save']);
		expect(openingFocus(dialog)?.id).toBe('title');
	});

	it.each([
		['the first field', SETTINGS, 'title'],
		[
			'the first button other than the close button, without fields',
			`<button id="x" ${CLOSE_MARK}>×</button><button id="cancel">Cancel</button>`,
			'cancel'
		],
		['the close button when it is all there is', `<button id="x" ${CLOSE_MARK}>×</button>`, 'x'],
		['the dialog itself when it has no controls', '<p>Importing manuscript</p>', 'dialog']
	])('takes the focus when it opens: %s', async (_, html, want) => {
		const { dialog } = page(html);
		const release = trapFocus(dialog);
		await settle();
		expect(document.activeElement?.id).toBe(want);
		release();
		expect(dialog.hasAttribute('tabindex')).toBe(false);
	});

	it('keeps a control the dialog focused itself', async () => {
		const { dialog } = page(SETTINGS);
		const release = trapFocus(dialog);
		byId('save').focus();
		await settle();
		expect(document.activeElement?.id).toBe('save');
		release();
	});

	it('keeps Tab and Shift+Tab inside, wrapping at both ends, and gives the focus back on closing', async () => {
		const { dialog, opener } = page(SETTINGS);
		const release = trapFocus(dialog);
		await settle();
		byId('save').focus();
		expect(tab()).toBe(false);
		expect(document.activeElement?.id).toBe('x');
		expect(tab(true)).toBe(false);
		expect(document.activeElement?.id).toBe('save');
		// Between the ends the browser moves the focus itself.
		byId('title').focus();
		expect(tab()).toBe(true);
		// A focus lost to the page (a click on the backdrop) comes back in with the next Tab.
		(document.activeElement as HTMLElement).blur();
		expect(tab()).toBe(false);
		expect(document.activeElement?.id).toBe('x');
		byId('behind').focus();
		expect(tab(true)).toBe(false);
		expect(document.activeElement?.id).toBe('save');
		// Closing removes the dialog with the focused control, and the opener has the focus again.
		dialog.remove();
		release();
		expect(document.activeElement).toBe(opener);
		byId('behind').focus();
		expect(tab()).toBe(true);
	});

	it('lets a dialog over another hold the keys, and hands the focus back to the one below', async () => {
		const { dialog } = page(SETTINGS);
		const releaseOuter = trapFocus(dialog);
		await settle();
		byId('cancel').focus();
		const inner = document.createElement('div');
		inner.innerHTML = '<button id="no">No</button><button id="yes">Yes, delete</button>';
		document.body.append(inner);
		const releaseInner = trapFocus(inner);
		await settle();
		expect(document.activeElement?.id).toBe('no');
		byId('yes').focus();
		expect(tab()).toBe(false);
		expect(document.activeElement?.id).toBe('no');
		inner.remove();
		releaseInner();
		expect(document.activeElement?.id).toBe('cancel');
		byId('save').focus();
		expect(tab()).toBe(false);
		expect(document.activeElement?.id).toBe('x');
		releaseOuter();
	});

	it('leaves the focus where the dialog sent it on closing, and alone when closed at once', async () => {
		const { dialog } = page(SETTINGS);
		const release = trapFocus(dialog);
		await settle();
		byId('behind').focus();
		release();
		expect(document.activeElement?.id).toBe('behind');

		const again = page(SETTINGS);
		trapFocus(again.dialog)();
		await settle();
		expect(document.activeElement).toBe(again.opener);
	});

	it('leaves a Tab that a control inside used for itself', async () => {
		const { dialog } = page(SETTINGS);
		const release = trapFocus(dialog);
		await settle();
		byId('save').addEventListener('keydown', (e) => e.preventDefault());
		byId('save').focus();
		tab();
		expect(document.activeElement?.id).toBe('save');
		release();
	});
});
