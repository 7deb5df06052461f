// Copying from the palette panel: the highlighted text goes to the clipboard whole, and the
// panel's hint line confirms it for 2,500 ms after the latest copy.
export const COPY_HINT = 'Highlight any text to copy it to your clipboard';
export const COPY_MESSAGE_MS = 2500;
const SHOWN_CHARS = 60;

/** "Copied "…" to clipboard", the text cut to its first 60 characters and "…" when longer. */
export function copiedMessage(text: string): string {
	const chars = Array.from(text);
	const shown = chars.length > SHOWN_CHARS ? chars.slice(0, SHOWN_CHARS).join('') + '\u2026' : text;
	return `Copied "${shown}" to clipboard`;
}

export interface CopyTimers {
	set(fn: () => void, ms: number): unknown;
	clear(handle: unknown): void;
}

const realTimers: CopyTimers = {
	set: (fn, ms) => setTimeout(fn, ms),
	clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>)
};

/** Writes selections to the clipboard and reports the message line to show ('' for the hint). */
export class SelectionCopier {
	private timer: unknown = null;

	constructor(
		private readonly write: (text: string) => Promise<void>,
		private readonly show: (message: string) => void,
		private readonly timers: CopyTimers = realTimers
	) {}

	/** A mouse button was released over the panel with `selection` selected. */
	async copy(selection: string): Promise<void> {
		const text = selection.trim();
		if (text === '') {
			return;
		}
		try {
			await this.write(text);
		} catch (err) {
			console.warn('[palette] clipboard copy failed:', err);
			return;
		}
		this.show(copiedMessage(text));
		if (this.timer !== null) {
			this.timers.clear(this.timer);
		}
		this.timer = this.timers.set(() => {
			this.timer = null;
			this.show('');
		}, COPY_MESSAGE_MS);
	}

	dispose(): void {
		if (this.timer !== null) {
			this.timers.clear(this.timer);
			this.timer = null;
		}
	}
}
