// What a time jump looks like in the editor: a divider with its editable label and a remove
// button above the writing, and a closing divider below it.
import type { NodeViewRenderer } from '@tiptap/core';
import { normaliseLabel } from './label';

function divider(className: string): HTMLDivElement {
	const el = document.createElement('div');
	el.className = className;
	el.contentEditable = 'false';
	return el;
}

export const timeBreakNodeView: NodeViewRenderer = ({ node, editor, getPos }) => {
	let current = node;
	const dom = document.createElement('div');
	dom.className = 'time-break-wrapper';
	dom.setAttribute('data-time-break', '');

	const top = divider('time-break-divider time-break-top');
	const label = document.createElement('span');
	label.className = 'time-break-label';
	label.contentEditable = 'true';
	label.spellcheck = false;
	label.textContent = String(node.attrs.label);
	const remove = document.createElement('button');
	remove.type = 'button';
	remove.className = 'time-break-btn time-break-unwrap';
	remove.title = 'Remove time jump (keeps the writing)';
	const icon = document.createElement('i');
	icon.className = 'bi bi-x-lg';
	remove.append(icon);
	top.append(label, remove);

	const contentDOM = document.createElement('div');
	contentDOM.className = 'time-break-content';
	const bottom = divider('time-break-divider time-break-bottom');
	bottom.textContent = 'End time jump';
	dom.append(top, contentDOM, bottom);

	const commitLabel = () => {
		const pos = getPos();
		const next = normaliseLabel(label.textContent);
		label.textContent = next;
		if (typeof pos !== 'number' || next === current.attrs.label) {
			return;
		}
		editor.view.dispatch(editor.state.tr.setNodeAttribute(pos, 'label', next));
	};
	label.addEventListener('blur', commitLabel);
	label.addEventListener('keydown', (event) => {
		if (event.key === 'Enter') {
			event.preventDefault();
			label.blur();
		}
	});
	remove.addEventListener('click', (event) => {
		event.preventDefault();
		const pos = getPos();
		if (typeof pos === 'number') {
			editor.commands.unwrapTimeBreak(pos);
		}
	});

	return {
		dom,
		contentDOM,
		update(updated) {
			if (updated.type !== current.type) {
				return false;
			}
			current = updated;
			if (document.activeElement !== label) {
				label.textContent = String(updated.attrs.label);
			}
			return true;
		},
		stopEvent(event) {
			const target = event.target;
			return (
				target instanceof globalThis.Node && (label.contains(target) || remove.contains(target))
			);
		},
		ignoreMutation(mutation) {
			return !contentDOM.contains(mutation.target);
		}
	};
};
