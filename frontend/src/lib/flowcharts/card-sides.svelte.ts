// Which sides of each card some line uses, so a card can show its used handles enlarged.
// The map is replaced whole on every change, never mutated, so plain collections serve.
/* eslint-disable svelte/prefer-svelte-reactivity */
import { onLeaveProject } from '$lib/api/project-scope';
import type { DiagramItem } from './diagram';

class UsedSides {
	private map = $state.raw(new Map<string, Set<string>>());

	update(edges: readonly DiagramItem[]): void {
		const m = new Map<string, Set<string>>();
		const add = (node: unknown, side: unknown) => {
			if (typeof node !== 'string' || typeof side !== 'string') {
				return;
			}
			let s = m.get(node);
			if (!s) {
				m.set(node, (s = new Set()));
			}
			s.add(side);
		};
		for (const e of edges) {
			add(e.source, e.sourceHandle);
			add(e.target, e.targetHandle);
		}
		this.map = m;
	}

	of(id: string): ReadonlySet<string> {
		return this.map.get(id) ?? new Set();
	}
}

export const usedSides = new UsedSides();
onLeaveProject({ reset: () => usedSides.update([]) });
