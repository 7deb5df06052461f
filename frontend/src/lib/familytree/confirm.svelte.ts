// A delete button that asks twice: the first click marks the item for 4 seconds, a second click on
// the same item within that time confirms. A click on another item moves the mark there.
export const CONFIRM_MS = 4000;

export class TwoClickConfirm {
	/** The item waiting for its second click, or null. */
	pending = $state<number | null>(null);
	private timer: ReturnType<typeof setTimeout> | null = null;

	/** True when this click confirms; otherwise the item is marked and false is returned. */
	click(id: number): boolean {
		if (this.pending === id) {
			this.cancel();
			return true;
		}
		this.cancel();
		this.pending = id;
		this.timer = setTimeout(() => {
			this.timer = null;
			this.pending = null;
		}, CONFIRM_MS);
		return false;
	}

	cancel(): void {
		if (this.timer !== null) {
			clearTimeout(this.timer);
		}
		this.timer = null;
		this.pending = null;
	}
}
