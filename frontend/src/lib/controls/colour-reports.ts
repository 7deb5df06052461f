// How a colour field reports what the user picks: every new colour at once (input), and the last
// one again after a pause of 200 ms (change), so that a page saves once per pause.
import { normaliseColour } from './choice';

export const CHANGE_DELAY_MS = 200;

export class ColourReports {
	private pending: ReturnType<typeof setTimeout> | undefined;

	constructor(
		private readonly oninput: (colour: string) => void,
		private readonly onchange: (colour: string) => void
	) {}

	/** Takes a colour the picker reports against the shown value; returns the new value, or null
	 *  when there is nothing to report (not a colour, or the colour already shown). */
	picked(reported: unknown, shown: unknown): string | null {
		const colour = normaliseColour(reported);
		if (colour === null || colour === normaliseColour(shown)) {
			return null;
		}
		this.oninput(colour);
		clearTimeout(this.pending);
		this.pending = setTimeout(() => this.onchange(colour), CHANGE_DELAY_MS);
		return colour;
	}

	/** Drops a pending change report. */
	stop(): void {
		clearTimeout(this.pending);
	}
}
