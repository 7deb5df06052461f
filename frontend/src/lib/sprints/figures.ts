// What the sprint bar and the sprint pages show, worked out from numbers and `Sprint` records:
// time texts, the pace needed for a goal, list labels, report figures and the highlights earned.
import type { Sprint } from '$lib/api/records';

/** The bar's time left: minutes (two digits at least) and seconds, 3,725 → "62:05". */
export function countdownText(seconds: number): string {
	const s = Math.max(0, Math.floor(seconds));
	return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

/** "45s", "25m", "3m 20s". */
export function durationText(seconds: number): string {
	const m = Math.floor(seconds / 60);
	const s = Math.floor(seconds % 60);
	if (m === 0) {
		return `${s}s`;
	}
	return s === 0 ? `${m}m` : `${m}m ${s}s`;
}

/** Chart axis time, 125 → "2:05". */
export function clockText(seconds: number): string {
	const s = Math.max(0, Math.floor(seconds));
	return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** A form field as a number, null when empty or not a number. */
export function fieldNumber(value: unknown): number | null {
	if (value === null || value === undefined || String(value).trim() === '') {
		return null;
	}
	const n = Number(value);
	return Number.isFinite(n) ? n : null;
}

/** The pace a goal needs: words per minute and seconds per word as shown, or null. */
export function paceNeeded(
	minutes: number | null,
	target: number | null
): { perMinute: string; secondsPerWord: string } | null {
	if (minutes === null || target === null || minutes < 1 || target < 1) {
		return null;
	}
	const w = target / minutes;
	const per = 60 / w;
	return {
		perMinute: Number.isInteger(w) ? String(w) : w.toFixed(1),
		secondsPerWord: per >= 10 ? String(Math.round(per)) : per.toFixed(1)
	};
}

/** Why the form cannot start a sprint, or the minutes and target to start with. */
export function startRequest(
	active: boolean,
	minutesField: unknown,
	targetField: unknown
): { error: string } | { targetMinutes: number; targetWords: number | null } {
	if (active) {
		return { error: 'A sprint is already in progress — finish it first' };
	}
	const minutes = fieldNumber(minutesField);
	if (minutes === null || minutes < 1) {
		return { error: 'Please enter a timer length of at least 1 minute' };
	}
	const target = fieldNumber(targetField);
	if (target !== null && target < 1) {
		return { error: 'Target words must be a positive number (or leave blank)' };
	}
	return { targetMinutes: minutes, targetWords: target };
}

const DAY_MS = 86_400_000;

function midnight(ms: number): number {
	const d = new Date(ms);
	d.setHours(0, 0, 0, 0);
	return d.getTime();
}

/** A list row's start: "Today · 9:05 AM", "Yesterday · …", "Mon · …" within a week, else
 *  "Mar 4 · …"; empty without a time. */
export function startLabel(s: Sprint, now: number, locale?: string): string {
	const at = s.completed_at ?? s.created_at;
	if (at === null || at === undefined) {
		return '';
	}
	const d = Math.round((midnight(now) - midnight(at)) / DAY_MS);
	const date = new Date(at);
	const time = date.toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' });
	if (d === 0) {
		return `Today · ${time}`;
	}
	if (d === 1) {
		return `Yesterday · ${time}`;
	}
	const day =
		d < 7
			? date.toLocaleDateString(locale, { weekday: 'short' })
			: date.toLocaleDateString(locale, { month: 'short', day: 'numeric' });
	return `${day} · ${time}`;
}

/** The report header's date: weekday, month, day, year, hour and minute. */
export function longDate(s: Sprint, locale?: string): string {
	const at = s.completed_at ?? s.created_at;
	return new Date(at).toLocaleString(locale, {
		weekday: 'long',
		month: 'long',
		day: 'numeric',
		year: 'numeric',
		hour: 'numeric',
		minute: '2-digit'
	});
}

/** A list row's duration and words per minute. */
export function rowFigures(s: Sprint): { duration: string; wpm: string } {
	const active = s.actual_seconds;
	return {
		duration: durationText(active > 0 ? active : s.target_minutes * 60),
		wpm: active > 0 ? (s.words_written / (active / 60)).toFixed(1) : '0'
	};
}

export interface PaceSample {
	/** End of the 20-second window, in seconds. */
	at: number;
	words: number;
}

export interface ChapterRow {
	chapter_id: number;
	chapter_title: string;
	words: number;
}

/** Stored pace samples in time order; none when the text is not JSON. */
export function paceSamples(text: string): PaceSample[] {
	let value: unknown;
	try {
		value = JSON.parse(text === '' ? '{}' : text);
	} catch {
		console.warn('[sprints] bad pace_samples JSON');
		return [];
	}
	if (value === null || typeof value !== 'object' || Array.isArray(value)) {
		return [];
	}
	return Object.entries(value)
		.map(([k, v]) => ({ at: Number(k), words: Number(v) }))
		.filter((p) => Number.isFinite(p.at) && Number.isFinite(p.words))
		.sort((a, b) => a.at - b.at);
}

/** The chapters that got words, most words first; none when the text is not JSON. */
export function chapterRows(text: string): ChapterRow[] {
	let value: unknown;
	try {
		value = JSON.parse(text === '' ? '[]' : text);
	} catch {
		console.warn('[sprints] bad chapter_breakdown JSON');
		return [];
	}
	if (!Array.isArray(value)) {
		return [];
	}
	return (value as Record<string, unknown>[])
		.filter((e) => e !== null && typeof e === 'object' && Number(e.words) > 0)
		.map((e) => ({
			chapter_id: Number(e.chapter_id),
			chapter_title: typeof e.chapter_title === 'string' ? e.chapter_title : '',
			words: Number(e.words)
		}))
		.sort((a, b) => b.words - a.words);
}

export interface ReportFigures {
	avgWpm: number;
	peakWpm: number;
	goalWpm: number | null;
	/** Percent of the word target reached (at most 100), null without a target. */
	targetPercent: number | null;
}

export function reportFigures(s: Sprint, samples: readonly PaceSample[]): ReportFigures {
	const minutes = s.actual_seconds > 0 ? s.actual_seconds / 60 : 0;
	const target = s.target_words;
	return {
		avgWpm: minutes > 0 ? s.words_written / minutes : 0,
		peakWpm: samples.length > 0 ? Math.max(...samples.map((p) => p.words)) * 3 : 0,
		goalWpm: target && s.target_minutes > 0 ? target / s.target_minutes : null,
		targetPercent: target ? Math.min(100, Math.round((s.words_written / target) * 100)) : null
	};
}

export interface Highlight {
	label: string;
	detail: string;
	icon: string;
}

const mean = (xs: readonly number[]) =>
	xs.length === 0 ? 0 : xs.reduce((a, b) => a + b, 0) / xs.length;

/** The highlights a finished sprint earned, in their fixed order. */
export function highlights(
	s: Sprint,
	samples: readonly PaceSample[],
	chapters: readonly ChapterRow[],
	locale?: string
): Highlight[] {
	const out: Highlight[] = [];
	const words = s.words_written;
	const target = s.target_words;
	const counts = samples.map((p) => p.words);
	const m = mean(counts);
	const deviation = Math.sqrt(mean(counts.map((c) => (c - m) ** 2)));
	const variation = m === 0 ? 0 : deviation / m;
	if (target && words >= target) {
		out.push({ label: 'Goal Smasher', detail: 'Hit your word target', icon: 'bi-bullseye' });
	}
	if (target && words >= 1.2 * target) {
		const beyond = Math.round((words / target - 1) * 100);
		out.push({ label: 'Overachiever', detail: `${beyond}% beyond target`, icon: 'bi-stars' });
	}
	if (counts.length >= 3 && m > 0) {
		const n = counts.filter((c) => c >= 2 * m).length;
		if (n > 0) {
			out.push({
				label: 'Burst',
				detail: `${n} ${n > 1 ? 'windows' : 'window'} at 2× your average`,
				icon: 'bi-lightning-charge-fill'
			});
		}
	}
	if (counts.length >= 4 && variation > 0 && variation < 0.3) {
		out.push({ label: 'Sustained', detail: 'Remarkably steady pace', icon: 'bi-water' });
	}
	if (counts.length >= 3) {
		const k = Math.floor(counts.length / 3);
		const a = mean(counts.slice(0, k));
		const z = mean(counts.slice(-k));
		if (z > 1.2 * a && z > 0) {
			out.push({
				label: 'Strong Finish',
				detail: 'Closed faster than you opened',
				icon: 'bi-flag-fill'
			});
		} else if (a > 1.2 * z && a > 0) {
			out.push({
				label: 'Fast Starter',
				detail: 'Out of the gate at full pace',
				icon: 'bi-rocket-takeoff-fill'
			});
		}
	}
	if (chapters.length >= 2) {
		out.push({
			label: 'Cross-Chapter',
			detail: `Wrote across ${chapters.length} chapters`,
			icon: 'bi-arrow-left-right'
		});
	}
	if (s.paused_seconds === 0 && s.status === 'completed' && s.actual_seconds > 60) {
		out.push({ label: 'No Breaks', detail: 'Never paused once', icon: 'bi-check-circle-fill' });
	}
	if (words >= 500) {
		out.push({
			label: 'Wordsmith',
			detail: `${words.toLocaleString(locale)} words in one sprint`,
			icon: 'bi-pen-fill'
		});
	}
	return out;
}
