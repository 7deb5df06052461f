// One timer per key: each call for a key restarts that key's wait, and only the last call runs.
import { clearProjectTimeout, projectTimeout } from '$lib/api/project-scope';

export class KeyedDebouncer {
	private timers = new Map<string, ReturnType<typeof setTimeout>>();

	schedule(key: string, ms: number, run: () => void): void {
		this.cancel(key);
		this.timers.set(
			key,
			projectTimeout(() => {
				this.timers.delete(key);
				run();
			}, ms)
		);
	}

	cancel(key: string): void {
		const t = this.timers.get(key);
		if (t !== undefined) {
			clearProjectTimeout(t);
			this.timers.delete(key);
		}
	}

	cancelAll(): void {
		for (const key of [...this.timers.keys()]) {
			this.cancel(key);
		}
	}
}
