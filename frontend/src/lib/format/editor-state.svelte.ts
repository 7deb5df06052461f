// A category editor's working object as reactive state, written whole through its debounced
// writer. The editor reads the stored object once when it is created; the page creates it anew
// when the profile changes or settings are pasted.
import { updateProfileCategory } from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import type { CategoryObject } from './catalogue';
import { CategoryWriter } from './working';

// The writers of the editors now open, so that a waiting write can be sent before settings are
// pasted over it. Writers are not page state, so a plain set is right.
// eslint-disable-next-line svelte/prefer-svelte-reactivity
const open = new Set<CategoryWriter>();

/** Sends every editor's waiting write now. */
export async function flushCategoryWrites(): Promise<void> {
	await Promise.all([...open].map((w) => w.flush()));
}

export class CategoryEditorState {
	obj = $state<CategoryObject>({});
	private readonly writer: CategoryWriter;

	constructor(
		profileId: number,
		column: string,
		initial: CategoryObject,
		delayMs: number,
		onchange: () => void
	) {
		this.obj = initial;
		this.writer = new CategoryWriter({
			profileId,
			column,
			delayMs,
			write: updateProfileCategory,
			onWritten: onchange,
			onFailed: (err) => showCommandError(err, 'Could not save the format settings')
		});
		open.add(this.writer);
	}

	get(key: string): unknown {
		return this.obj[key];
	}

	num(key: string): number {
		const v = this.obj[key];
		return typeof v === 'number' && Number.isFinite(v) ? v : 0;
	}

	on(key: string): boolean {
		return this.obj[key] === true;
	}

	text(key: string): string {
		const v = this.obj[key];
		return typeof v === 'string' ? v : '';
	}

	set(key: string, value: unknown): void {
		this.obj[key] = value;
		this.writer.schedule($state.snapshot(this.obj));
	}

	/** Sets several keys and writes at once, dropping any timed write. */
	setNow(changes: CategoryObject): Promise<void> {
		Object.assign(this.obj, changes);
		return this.writer.writeNow($state.snapshot(this.obj));
	}

	/** Writes what still waits; called when the editor goes, so a change made just before
	 *  switching category is not lost. */
	close(): void {
		open.delete(this.writer);
		void this.writer.flush();
	}
}
