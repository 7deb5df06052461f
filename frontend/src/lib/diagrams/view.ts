// The life of a diagram view in its page: started once mounted, its listeners added once start-up
// has finished (unless the view is already gone), and its pending save written when the author
// navigates away, when the page is hidden and when the view goes.
import { onDestroy, onMount } from 'svelte';
import { beforeNavigate } from '$app/navigation';

export interface DiagramView {
	start(): Promise<void>;
	flush(): Promise<void>;
	/** Runs after start-up; answers the listeners it added, each as its removal. */
	started(): Promise<(() => void)[]> | (() => void)[];
	/** Runs when the view goes, once its listeners are removed; writes the pending save. */
	leave?(): Promise<void>;
}

/** Call while a component initialises. */
export function runDiagramView(view: DiagramView): void {
	let destroyed = false;
	let stops: (() => void)[] = [];
	const pageHide = () => void view.flush();

	onMount(() => {
		void view.start().then(async () => {
			if (destroyed) {
				return;
			}
			const added = await view.started();
			window.addEventListener('pagehide', pageHide);
			stops = [...added, () => window.removeEventListener('pagehide', pageHide)];
			if (destroyed) {
				removeAll();
			}
		});
	});

	function removeAll(): void {
		stops.forEach((stop) => stop());
		stops = [];
	}

	beforeNavigate(() => void view.flush());
	onDestroy(() => {
		destroyed = true;
		removeAll();
		void (view.leave ? view.leave() : view.flush());
	});
}
