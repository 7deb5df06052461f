// The entity scan of the open chapter: sends the editor's plain text to the scanner and draws the
// answer as marks. An answer that comes back after a later change (the editor's scan generation
// moved) or after the editor was closed is dropped; a failure leaves the marks that were there.
// The spelling pass that follows a scan belongs to the word tools and plugs into the pane itself.
import type { PlainText } from '$lib/editor/plain-text';
import { entityMarks, type EntityMark, type EntityMatch } from './marks';

/** What the scan needs of the chapter editor. */
export interface ScanTarget {
	readonly scanGeneration: number;
	readonly closed: boolean;
	plainText(): PlainText;
	setEntityMarks(marks: EntityMark[]): void;
}

/** A scan whose answer was drawn: the text it was for and the matches found. */
export interface Scanned {
	target: ScanTarget;
	generation: number;
	matches: EntityMatch[];
	plain: PlainText;
}

export class EntityScan {
	private last: Scanned | null = null;

	constructor(
		private readonly scanText: (text: string) => Promise<EntityMatch[]>,
		private readonly viewed: () => ReadonlySet<number>
	) {}

	/** Scans and draws; gives the drawn scan, or null when nothing was drawn for a non-blank text. */
	async run(target: ScanTarget): Promise<Scanned | null> {
		const generation = target.scanGeneration;
		const plain = target.plainText();
		if (plain.text.trim() === '') {
			this.last = { target, generation, matches: [], plain };
			target.setEntityMarks([]);
			return null;
		}
		let matches: EntityMatch[];
		try {
			matches = await this.scanText(plain.text);
		} catch (err) {
			console.error('[scan] error:', err);
			return null;
		}
		if (target.closed || target.scanGeneration !== generation) {
			return null;
		}
		this.last = { target, generation, matches, plain };
		this.draw(this.last);
		return this.last;
	}

	/** Draws the last scan again (the visible entities changed); a stale scan waits for the next. */
	redraw(): void {
		const last = this.last;
		if (last && !last.target.closed && last.target.scanGeneration === last.generation) {
			this.draw(last);
		}
	}

	private draw(s: Scanned): void {
		s.target.setEntityMarks(entityMarks(s.matches, s.plain, this.viewed()));
	}
}
