// A modal dialog holds the keyboard while it is open: it takes the focus when it opens (unless
// something inside it already has it), Tab and Shift+Tab go round its own controls instead of the
// page under its backdrop, and when it closes the focus goes back to whatever had it before. Dialogs
// opened over one another stack: only the topmost one holds the keyboard.
import type { Action } from 'svelte/action';

const TABBABLE = [
	'a[href]',
	'button',
	'input:not([type="hidden"])',
	'select',
	'textarea',
	'iframe',
	'[contenteditable]:not([contenteditable="false"])',
	'[tabindex]'
].join(',');

const FIELD = 'input, select, textarea, [contenteditable]:not([contenteditable="false"])';

/** Marks a dialog's own close button ("×"), which never takes the focus when the dialog opens. */
export const CLOSE_MARK = 'data-dialog-close';

function shown(el: HTMLElement): boolean {
	if (el.closest('[hidden], [inert]')) {
		return false;
	}
	if (typeof el.checkVisibility === 'function') {
		return el.checkVisibility({ visibilityProperty: true });
	}
	// Without layout (a test document): the styles alone tell what is not drawn.
	for (let n: Element | null = el; n; n = n.parentElement) {
		const style = getComputedStyle(n);
		if (style.display === 'none' || (n === el && style.visibility === 'hidden')) {
			return false;
		}
	}
	return true;
}

/** The elements Tab reaches inside `root`, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
	return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter((el) => {
		const index = el.getAttribute('tabindex');
		if (index !== null && Number(index) < 0) {
			return false;
		}
		if ((el as HTMLButtonElement).disabled) {
			return false;
		}
		return shown(el);
	});
}

/** Where the focus goes when a dialog opens: its first field, else its first other control. */
export function openingFocus(root: HTMLElement): HTMLElement | null {
	const all = tabbableIn(root);
	return (
		all.find((el) => el.matches(FIELD)) ??
		all.find((el) => !el.hasAttribute(CLOSE_MARK)) ??
		all[0] ??
		null
	);
}

interface Trap {
	root: HTMLElement;
}

const stack: Trap[] = [];

/** Tab, also as the window's toolkit reports Shift+Tab: a key it cannot name, on the Tab key. */
function isTab(e: KeyboardEvent): boolean {
	return e.key === 'Tab' || (e.key === 'Unidentified' && e.code === 'Tab');
}

function onKeydown(e: KeyboardEvent): void {
	const top = stack[stack.length - 1];
	if (!top || !isTab(e) || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) {
		return;
	}
	const root = top.root;
	const all = tabbableIn(root);
	const active = document.activeElement;
	const inside = active instanceof HTMLElement && root.contains(active);
	let next: HTMLElement | null = null;
	if (all.length === 0) {
		next = root;
	} else if (!inside) {
		next = e.shiftKey ? all[all.length - 1] : all[0];
	} else if (e.shiftKey && (active === all[0] || active === root)) {
		next = all[all.length - 1];
	} else if (!e.shiftKey && active === all[all.length - 1]) {
		next = all[0];
	}
	if (next) {
		e.preventDefault();
		next.focus();
	}
}

/**
 * Holds the keyboard in `root` until the returned function is called, which gives the focus back
 * to what had it when the trap was set (when that is still in the page and the focus is not
 * somewhere else the dialog chose).
 */
export function trapFocus(root: HTMLElement): () => void {
	const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
	const trap: Trap = { root };
	stack.push(trap);
	if (stack.length === 1) {
		document.addEventListener('keydown', onKeydown);
	}
	// A dialog with nothing to reach is focused itself, so the keys stay with it.
	const addedIndex = !root.hasAttribute('tabindex');
	if (addedIndex) {
		root.setAttribute('tabindex', '-1');
	}
	let closed = false;
	// After the dialog's own content has been drawn and has had its chance to focus a control.
	queueMicrotask(() => {
		if (closed || root.contains(document.activeElement)) {
			return;
		}
		(openingFocus(root) ?? root).focus();
	});
	return () => {
		closed = true;
		const at = stack.indexOf(trap);
		if (at >= 0) {
			stack.splice(at, 1);
		}
		if (stack.length === 0) {
			document.removeEventListener('keydown', onKeydown);
		}
		if (addedIndex) {
			root.removeAttribute('tabindex');
		}
		const active = document.activeElement;
		const lost = active === null || active === document.body || root.contains(active);
		if (lost && opener?.isConnected) {
			opener.focus();
		}
	};
}

/** `use:modalFocus` on a modal dialog's element. */
export const modalFocus: Action<HTMLElement> = (node) => ({ destroy: trapFocus(node) });
