// Short messages for the user, one list per window. Every change replaces the list, so a list a
// listener received never changes afterwards; each toast leaves when its own duration is over.

export type ToastType = 'info' | 'success' | 'error';

export interface Toast {
	id: number;
	message: string;
	type: ToastType;
}

export type ToastListener = (toasts: readonly Toast[]) => void;

const DEFAULT_MS = 3_000;
const ERROR_MS = 10_000;

export class ToastStore {
	toasts: readonly Toast[] = $state.raw([]);
	private lastId = 0;
	// Listeners are callbacks, not page state, so a plain set is right.
	// eslint-disable-next-line svelte/prefer-svelte-reactivity
	private listeners = new Set<ToastListener>();

	/** Adds a toast and removes it after `durationMs` (10 s for errors, 3 s otherwise). */
	show(message: string, type: ToastType = 'info', durationMs?: number): void {
		const toast: Toast = { id: ++this.lastId, message, type };
		this.replace([...this.toasts, toast]);
		const ms = durationMs ?? (type === 'error' ? ERROR_MS : DEFAULT_MS);
		setTimeout(() => this.replace(this.toasts.filter((t) => t.id !== toast.id)), ms);
	}

	/** Registers a listener for every later change; returns the function that removes it. */
	subscribe(listener: ToastListener): () => void {
		this.listeners.add(listener);
		return () => {
			this.listeners.delete(listener);
		};
	}

	private replace(next: readonly Toast[]): void {
		this.toasts = next;
		for (const listener of [...this.listeners]) {
			listener(next);
		}
	}
}

export const toastStore = new ToastStore();

export function showToast(message: string, type: ToastType = 'info', durationMs?: number): void {
	toastStore.show(message, type, durationMs);
}

export function subscribeToasts(listener: ToastListener): () => void {
	return toastStore.subscribe(listener);
}
