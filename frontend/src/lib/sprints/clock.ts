// The arithmetic of a running sprint: its clock (wall time since the start less the time paused),
// the 20-second pace windows, and the texts of pace samples and chapter breakdown that the back end
// stores unparsed. Times are Unix milliseconds; counts are whole words.

/** Length of one pace window in seconds. */
export const PACE_WINDOW_S = 20;

/** What the clock needs of a sprint record. */
export interface ClockSprint {
	started_at: number | null;
	paused_seconds: number;
	status: string;
}

/** Words of one chapter during a sprint. */
export interface ChapterCount {
	title: string;
	words: number;
}

/** Whole seconds of writing at `now`: never below 0, 0 before the first start. While paused the
 *  time since `pauseStart` (0 = no pause under way) does not count. */
export function elapsedSeconds(s: ClockSprint | null, now: number, pauseStart: number): number {
	if (!s || s.started_at === null) {
		return 0;
	}
	let ms = now - s.started_at - s.paused_seconds * 1000;
	if (s.status === 'paused' && pauseStart) {
		ms -= now - pauseStart;
	}
	return Math.max(0, Math.floor(ms / 1000));
}

/** Seconds paused so far: the stored total plus the whole seconds of a pause under way. */
export function pausedSecondsAt(s: ClockSprint | null, now: number, pauseStart: number): number {
	if (!s) {
		return 0;
	}
	const current = s.status === 'paused' && pauseStart ? Math.floor((now - pauseStart) / 1000) : 0;
	return s.paused_seconds + current;
}

/** The paused total that makes the clock stand at `activeSeconds` at `now` (a sprint adopted after
 *  a reload: the time since its last save counts as paused, not as writing). */
export function pausedForElapsed(
	startedAt: number | null,
	activeSeconds: number,
	now: number
): number {
	if (startedAt === null) {
		return 0;
	}
	return Math.max(0, Math.floor((now - startedAt) / 1000) - Math.max(0, activeSeconds));
}

/** The pace window of an elapsed second: 0 for 0–19, 1 for 20–39, … */
export function windowOf(elapsed: number): number {
	return Math.floor(elapsed / PACE_WINDOW_S);
}

/** {"20": 3, "60": 1}: one member per window with words, keyed by the window's end second. */
export function paceSamplesText(windows: ReadonlyMap<number, number>): string {
	const out: Record<string, number> = {};
	for (const index of [...windows.keys()].sort((a, b) => a - b)) {
		out[String((index + 1) * PACE_WINDOW_S)] = windows.get(index) ?? 0;
	}
	return JSON.stringify(out);
}

/** [{"chapter_id", "chapter_title", "words"}, …] in the order the chapters first got a word. */
export function chapterBreakdownText(chapters: ReadonlyMap<number, ChapterCount>): string {
	return JSON.stringify(
		[...chapters].map(([id, c]) => ({ chapter_id: id, chapter_title: c.title, words: c.words }))
	);
}

function parse(text: string, empty: string): unknown {
	return JSON.parse(text === '' ? empty : text);
}

/** Window counts of stored pace samples; null when the text is not a JSON object. */
export function readWindowCounts(text: string): Map<number, number> | null {
	let value: unknown;
	try {
		value = parse(text, '{}');
	} catch {
		return null;
	}
	if (value === null || typeof value !== 'object' || Array.isArray(value)) {
		return null;
	}
	const counts = new Map<number, number>();
	for (const [key, words] of Object.entries(value)) {
		const index = Number(key) / PACE_WINDOW_S - 1;
		const n = Number(words);
		if (Number.isFinite(index) && index >= 0 && Number.isFinite(n)) {
			counts.set(index, n);
		}
	}
	return counts;
}

/** Chapter counts of a stored breakdown; null when the text is not a JSON array. */
export function readChapterCounts(text: string): Map<number, ChapterCount> | null {
	let value: unknown;
	try {
		value = parse(text, '[]');
	} catch {
		return null;
	}
	if (!Array.isArray(value)) {
		return null;
	}
	const counts = new Map<number, ChapterCount>();
	for (const item of value as unknown[]) {
		if (item === null || typeof item !== 'object') {
			continue;
		}
		const e = item as Record<string, unknown>;
		const id = Number(e.chapter_id);
		if (!Number.isFinite(id)) {
			continue;
		}
		const words = Number(e.words ?? 0);
		counts.set(id, {
			title: typeof e.chapter_title === 'string' ? e.chapter_title : '',
			words: Number.isFinite(words) ? words : 0
		});
	}
	return counts;
}
