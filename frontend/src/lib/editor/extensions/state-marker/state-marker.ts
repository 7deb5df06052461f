// The anchor of an entity's state checkpoint: a selectable inline atom that typing never removes.
// Backspace and Delete step over it, and the guard puts back any marker a change deleted.
import { Node, mergeAttributes } from '@tiptap/core';
import { stateMarkerClickPlugin, stateMarkerGuardPlugin } from './plugin';
import { numberOrNull } from '../note-marker/note-marker';

export const StateMarker = Node.create({
	name: 'stateMarker',
	group: 'inline',
	inline: true,
	atom: true,
	selectable: true,
	draggable: true,

	addAttributes() {
		return {
			stateId: {
				default: null,
				parseHTML: (el) => numberOrNull(el.getAttribute('data-state-id')),
				renderHTML: (attrs) =>
					attrs.stateId === null ? {} : { 'data-state-id': String(attrs.stateId) }
			},
			stateType: {
				default: 'fact',
				parseHTML: (el) => el.getAttribute('data-state-type') ?? 'fact',
				renderHTML: (attrs) => ({ 'data-state-type': String(attrs.stateType) })
			}
		};
	},

	parseHTML() {
		return [{ tag: 'span[data-state-marker]' }];
	},

	renderHTML({ HTMLAttributes }) {
		return [
			'span',
			mergeAttributes(HTMLAttributes, { 'data-state-marker': '', class: 'state-marker-anchor' })
		];
	},

	addNodeView() {
		return ({ node }) => {
			const dom = document.createElement('span');
			dom.className = 'state-marker-anchor';
			dom.contentEditable = 'false';
			if (node.attrs.stateId !== null) {
				dom.setAttribute('data-state-id', String(node.attrs.stateId));
			}
			const icon = document.createElement('span');
			icon.className = 'state-marker-icon';
			icon.textContent = '◆';
			icon.title = 'State Marker';
			dom.append(icon);
			return { dom };
		};
	},

	addProseMirrorPlugins() {
		return [stateMarkerGuardPlugin(this.type), stateMarkerClickPlugin(this.type)];
	}
});
