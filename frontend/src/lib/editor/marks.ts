// The marks drawn over the chapter's text: entity mentions, spelling errors and debug ranges, and
// what a press on an entity mark does. Each kind fills its own decoration slot.
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { EntityMark } from '$lib/entities/marks';
import type { SpellMark } from '$lib/words/spell';
import type { EditorHost } from './lifetime';
import { spellCheckKey, spellDecorations, spellMarkTouches } from './spell-plugin';

/** Slots of decorations other features fill: entity mentions, spelling errors, debug ranges. */
export type DecorationSlot = 'entity' | 'spell' | 'debug';

/** The meta key of a transaction that fills a slot: `{ slot, set }`. */
export const decorationSlotsKey = new PluginKey<DecorationSet>('decorationSlots');

const SLOTS: readonly DecorationSlot[] = ['entity', 'spell', 'debug'];
const slotKeys = new Map(SLOTS.map((slot) => [slot, new PluginKey<DecorationSet>(`slot-${slot}`)]));

// One plugin per slot, each handing the view its own set: a set mapped through an edit shares
// every untouched part with the one before, so the view redraws only what the edit touched (a set
// rebuilt from all slots on each keystroke made the view compare every mark of the chapter).
export function decorationSlotPlugins(): Plugin<DecorationSet>[] {
	return SLOTS.map(
		(slot) =>
			new Plugin<DecorationSet>({
				key: slotKeys.get(slot),
				state: {
					init: () => DecorationSet.empty,
					apply(tr, old) {
						const meta = tr.getMeta(decorationSlotsKey) as
							{ slot: DecorationSlot; set: DecorationSet } | undefined;
						if (meta?.slot === slot) {
							return meta.set;
						}
						return tr.docChanged ? old.map(tr.mapping, tr.doc) : old;
					}
				},
				props: {
					decorations(state) {
						return slotKeys.get(slot)!.getState(state);
					}
				}
			})
	);
}

/** An entity mark as drawn in the live document. */
export interface EntityMarkHit {
	from: number;
	to: number;
	entityId: number;
	entityName: string;
	color: string;
}

/** A short pulse over a clicked mark in the entity's colour, removed after 550 ms. */
function flashMark(el: Element, color: string): void {
	const r = el.getBoundingClientRect();
	const o = document.createElement('div');
	o.className = 'entity-mark-flash';
	Object.assign(o.style, {
		position: 'fixed',
		left: `${r.left - 2}px`,
		top: `${r.top - 2}px`,
		width: `${r.width + 4}px`,
		height: `${r.height + 4}px`,
		borderRadius: '3px',
		background: color,
		opacity: '0.45',
		zIndex: '2147483647',
		pointerEvents: 'none',
		transition: 'transform 0.45s ease-out, opacity 0.45s ease-out'
	});
	document.body.appendChild(o);
	requestAnimationFrame(() => {
		o.style.transform = 'scale(1.35, 1.7)';
		o.style.opacity = '0';
	});
	setTimeout(() => o.remove(), 550);
}

/** A press on an entity mark; `modifier` when Ctrl or Cmd was held. */
export type EntityClick = (entityId: number, entityName: string, modifier: boolean) => void;

export class Marks {
	constructor(
		private readonly host: EditorHost,
		private readonly onclick: EntityClick
	) {}

	/** Fills one decoration slot with ranges and classes (the debug slot, the entity scan). */
	setDecorations(
		slot: DecorationSlot,
		ranges: { from: number; to: number; className: string }[]
	): void {
		const editor = this.host.editor();
		const size = editor.state.doc.content.size;
		const decos = ranges
			.filter((r) => r.from >= 0 && r.to <= size && r.to > r.from)
			.map((r) => Decoration.inline(r.from, r.to, { class: r.className }));
		this.fill(slot, decos);
	}

	/** Replaces every entity mark at once; between scans the marks follow the edits. */
	setEntityMarks(marks: EntityMark[]): void {
		const size = this.host.editor().state.doc.content.size;
		const decos = marks
			.filter((m) => m.from >= 0 && m.to <= size && m.to > m.from)
			.map((m) =>
				Decoration.inline(
					m.from,
					m.to,
					{ class: m.className, style: m.style },
					{ entityId: m.entityId, entityName: m.entityName, color: m.color }
				)
			);
		this.fill('entity', decos);
	}

	private fill(slot: DecorationSlot, decos: Decoration[]): void {
		const editor = this.host.editor();
		editor.view.dispatch(
			editor.state.tr.setMeta(decorationSlotsKey, {
				slot,
				set: DecorationSet.create(editor.state.doc, decos)
			})
		);
	}

	/** Replaces every spell mark at once; the next edit drops them. */
	setSpellMarks(marks: SpellMark[]): void {
		const editor = this.host.editor();
		const set = spellDecorations(editor.state, marks);
		editor.view.dispatch(editor.state.tr.setMeta(spellCheckKey, set));
	}

	/** True when a spell mark lies in or touches [from, to]. */
	spellMarkTouches(from: number, to: number): boolean {
		return spellMarkTouches(this.host.editor().state, from, to);
	}

	/** The entity marks drawn now, with their current ranges. */
	entityMarksIn(from: number, to: number): EntityMarkHit[] {
		const set = slotKeys.get('entity')!.getState(this.host.editor().state);
		if (!set) {
			return [];
		}
		return set
			.find(from, to)
			.filter((d) => typeof d.spec.entityId === 'number')
			.map((d) => ({
				from: d.from,
				to: d.to,
				entityId: d.spec.entityId as number,
				entityName: String(d.spec.entityName),
				color: String(d.spec.color)
			}));
	}

	/** The mark overlapping [from, to) (a mention), or null. */
	entityMarkOverlapping(from: number, to: number): EntityMarkHit | null {
		return this.entityMarksIn(from, to).find((m) => m.from < to && m.to > from) ?? null;
	}

	// A press on a mark flashes it and reports it after the event; with Ctrl or Cmd the press is
	// consumed (no caret move), without it the editor goes on as usual.
	press(event: MouseEvent): boolean {
		const hit = this.host.editor().view.posAtCoords({ left: event.clientX, top: event.clientY });
		if (!hit) {
			return false;
		}
		const mark = this.entityMarksIn(hit.pos, hit.pos).find(
			(m) => m.from <= hit.pos && hit.pos < m.to
		);
		if (!mark) {
			return false;
		}
		const modifier = event.ctrlKey || event.metaKey;
		const target = event.target instanceof Element ? event.target.closest('.entity-mark') : null;
		if (target) {
			flashMark(target, mark.color);
		}
		this.host.life.later(() => this.onclick(mark.entityId, mark.entityName, modifier), 0);
		if (modifier) {
			event.preventDefault();
			return true;
		}
		return false;
	}
}
