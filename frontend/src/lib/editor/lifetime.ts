// The life of one chapter editor: the timers, frames and listeners its behaviours start end with
// it, so nothing they scheduled runs against a destroyed view or document.
import type { Editor } from '@tiptap/core';

export class Lifetime {
	private timers = new Set<ReturnType<typeof setTimeout>>();
	private frames = new Set<number>();
	private teardown: (() => void)[] = [];
	private over = false;

	/** True once the editor is destroyed. */
	get ended(): boolean {
		return this.over;
	}

	/** Runs `fn` after `ms` unless the editor has ended; answers a cancel. */
	later(fn: () => void, ms: number): () => void {
		const t = setTimeout(() => {
			this.timers.delete(t);
			if (!this.over) {
				fn();
			}
		}, ms);
		this.timers.add(t);
		return () => {
			clearTimeout(t);
			this.timers.delete(t);
		};
	}

	/** Runs `fn` on the next animation frame (a 16 ms timer where there are none). */
	frame(fn: () => void): void {
		if (typeof requestAnimationFrame === 'undefined') {
			this.later(fn, 16);
			return;
		}
		const f = requestAnimationFrame(() => {
			this.frames.delete(f);
			if (!this.over) {
				fn();
			}
		});
		this.frames.add(f);
	}

	/** Registers what a behaviour undoes when the editor ends (listeners it added). */
	onEnd(fn: () => void): void {
		this.teardown.push(fn);
	}

	/** Cancels every timer and frame and runs the registered teardown, once. */
	end(): void {
		if (this.over) {
			return;
		}
		this.over = true;
		for (const t of this.timers) {
			clearTimeout(t);
		}
		for (const f of this.frames) {
			cancelAnimationFrame(f);
		}
		this.timers.clear();
		this.frames.clear();
		this.teardown.splice(0).forEach((fn) => fn());
	}
}

/** What each behaviour of the chapter editor is given. */
export interface EditorHost {
	/** The editor; asked for when needed, not at construction (the plugins exist before it). */
	editor(): Editor;
	readonly life: Lifetime;
	/** The scroll container of the pane. */
	scroller(): HTMLElement | null;
	now(): number;
}
