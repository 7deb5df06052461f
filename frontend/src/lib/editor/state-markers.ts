// The state markers of the chapter: the marker nodes that tie an entity's state to a place in the
// text, each drawn in its entity's colour, selected from the State tab or by a click.
import { NodeSelection, Plugin, PluginKey } from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { listen } from '$lib/events';
import { STATE_MARKER_EXPLICIT_DELETE } from './extensions/state-marker/plugin';
import type { EditorHost } from './lifetime';
import { clampPos, markerPositions } from './positions';
import { scrollToThird } from './scroll';
import { collapseSelection } from './selection';

export interface StateColors {
	colors: Record<number, string>;
	version: number;
}

export const stateColorsKey = new PluginKey('stateColors');

/** Each state marker shown gets its entity's colour as the CSS variable "--state-color". */
function stateColorsPlugin(source: () => StateColors): Plugin {
	let cache: { doc: PMNode; version: number; set: DecorationSet } | null = null;
	return new Plugin({
		key: stateColorsKey,
		props: {
			decorations(state) {
				const { colors, version } = source();
				if (cache && cache.doc === state.doc && cache.version === version) {
					return cache.set;
				}
				const decos: Decoration[] = [];
				state.doc.descendants((node, pos) => {
					if (node.type.name === 'stateMarker') {
						const color = colors[Number(node.attrs.stateId)];
						if (color) {
							// The colour goes into a style attribute: no way out of the declaration.
							const safe = color.replace(/[;{}<>"\n\r]/g, '').trim();
							decos.push(
								Decoration.node(pos, pos + node.nodeSize, { style: `--state-color: ${safe}` })
							);
						}
					}
					return node.isBlock;
				});
				cache = { doc: state.doc, version, set: DecorationSet.create(state.doc, decos) };
				return cache.set;
			}
		}
	});
}

export class StateMarkers {
	private colors: StateColors = { colors: {}, version: 0 };

	constructor(
		private readonly host: EditorHost,
		private readonly onclick: (stateId: number, stateType: string) => void
	) {}

	/** The plugin that colours the markers, for the editor's extensions. */
	plugin(): Plugin {
		return stateColorsPlugin(() => this.colors);
	}

	/** Takes the clicks on the markers in `dom` until the editor ends. */
	listen(dom: HTMLElement): void {
		this.host.life.onEnd(
			listen('state-marker-click', (d) => this.click(d.stateId, d.stateType), dom)
		);
	}

	// The attributes come from the DOM.
	private click(stateId: number, stateType: string): void {
		this.onclick(Number(stateId), String(stateType));
	}

	/** The id of the state marker selected, or null. */
	selected(): number | null {
		const { state } = this.host.editor();
		const sel = state.selection;
		let node = sel instanceof NodeSelection ? sel.node : null;
		if (!node && sel.to - sel.from === 1) {
			node = state.doc.nodeAt(sel.from);
		}
		return node && node.type.name === 'stateMarker' && node.attrs.stateId !== null
			? Number(node.attrs.stateId)
			: null;
	}

	insert(pos: number, stateId: number, stateType: string): void {
		const editor = this.host.editor();
		const at = clampPos(pos, editor.state.doc.content.size);
		editor.view.dispatch(
			editor.state.tr.insert(at, editor.schema.nodes.stateMarker.create({ stateId, stateType }))
		);
	}

	remove(stateId: number): void {
		const editor = this.host.editor();
		const pos = this.positions().get(stateId);
		if (pos !== undefined) {
			editor.view.dispatch(
				editor.state.tr.delete(pos, pos + 1).setMeta(STATE_MARKER_EXPLICIT_DELETE, true)
			);
		}
	}

	move(stateId: number, pos: number): void {
		const editor = this.host.editor();
		const at = this.positions().get(stateId);
		if (at === undefined) {
			return;
		}
		const node = editor.state.doc.nodeAt(at);
		const stateType = node?.attrs.stateType ?? 'fact';
		const tr = editor.state.tr.delete(at, at + 1).setMeta(STATE_MARKER_EXPLICIT_DELETE, true);
		const target = Math.min(tr.mapping.map(pos), tr.doc.content.size);
		tr.insert(target, editor.schema.nodes.stateMarker.create({ stateId, stateType }));
		editor.view.dispatch(tr);
	}

	/** Selects the marker node, focuses the editor and scrolls it to a third of the view; false
	 *  when the document holds no such marker. */
	select(stateId: number): boolean {
		const editor = this.host.editor();
		const at = this.positions().get(stateId);
		if (at === undefined) {
			return false;
		}
		editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, at)));
		editor.view.focus();
		this.host.life.later(() => scrollToThird(editor, this.host.scroller(), at), 50);
		return true;
	}

	deselect(): void {
		if (this.selected() !== null) {
			collapseSelection(this.host.editor());
		}
	}

	positions(): Map<number, number> {
		return markerPositions(this.host.editor().state.doc, 'stateMarker', 'stateId');
	}

	/** The entity colour of each state marker, by marker id. */
	setColors(colors: Record<number, string>): void {
		const editor = this.host.editor();
		this.colors = { colors, version: this.colors.version + 1 };
		editor.view.dispatch(editor.state.tr.setMeta(stateColorsKey, true));
	}
}
