// The window's one writing sprint: its clock, the words the editor commits (per 20-second window
// and per chapter), the warning and closing sounds, and the back end's record kept up to date.
// The held sprint belongs to the project it was started in or adopted from; opening another
// project drops it (paused in its own file) and adopts that project's active sprint instead.
// The counts are plain maps: views follow them through the tick counter, which every change raises.
/* eslint-disable svelte/prefer-svelte-reactivity */
import {
	createSprint,
	finalizeSprint,
	getActiveSprint,
	getSprint,
	pauseSprint,
	resumeSprint,
	startSprint,
	updateSprintProgress,
	type Sprint
} from '$lib/api';
import {
	chapterBreakdownText,
	elapsedSeconds,
	paceSamplesText,
	pausedForElapsed,
	pausedSecondsAt,
	readChapterCounts,
	readWindowCounts,
	windowOf,
	type ChapterCount
} from '$lib/sprints/clock';
import { onLeaveProject } from '$lib/api/project-scope';

export const TICK_MS = 500;
export const WARNING_SOUND = '/sounds/sprints/tick-tok.wav';
export const END_SOUND = '/sounds/sprints/sprint-finished.wav';
const WARNING_FROM_S = 5;

export type SprintStatus = 'none' | 'pending' | 'running' | 'paused' | 'completed' | 'aborted';

export interface SprintDeps {
	now(): number;
	play(path: string): void;
}

/** Plays a sound file; a refused or failing playback, or no audio at all, stays silent. */
export function playSound(path: string): void {
	try {
		if (typeof Audio === 'undefined') {
			return;
		}
		void new Audio(path).play().catch(() => {});
	} catch {
		// No audio support: silence.
	}
}

export class SprintStore {
	sprint = $state<Sprint | null>(null);
	/** Raised at every tick and every recorded word; the time-dependent values read it. */
	tick = $state(0);

	private ticker: ReturnType<typeof setInterval> | null = null;
	private pauseStart = 0;
	private lastSavedWindow = -1;
	private windows = new Map<number, number>();
	private chapters = new Map<number, ChapterCount>();
	private activeChapter: { id: number | null; title: string } = { id: null, title: '' };
	private initialised = false;
	private warned = false;
	/** The project the lookup was made for and the held sprint belongs to. */
	private project: string | null = null;

	constructor(private readonly deps: SprintDeps = { now: () => Date.now(), play: playSound }) {}

	get status(): SprintStatus {
		return (this.sprint?.status as SprintStatus | undefined) ?? 'none';
	}

	get isActive(): boolean {
		return this.status === 'running' || this.status === 'paused';
	}

	get elapsed(): number {
		void this.tick;
		return elapsedSeconds(this.sprint, this.deps.now(), this.pauseStart);
	}

	get pausedSeconds(): number {
		void this.tick;
		return pausedSecondsAt(this.sprint, this.deps.now(), this.pauseStart);
	}

	get remaining(): number {
		return this.sprint ? Math.max(0, this.sprint.target_minutes * 60 - this.elapsed) : 0;
	}

	get progress(): number {
		const target = (this.sprint?.target_minutes ?? 0) * 60;
		return target > 0 ? Math.min(1, this.elapsed / target) : 0;
	}

	get wordsWritten(): number {
		void this.tick;
		let sum = 0;
		for (const n of this.windows.values()) {
			sum += n;
		}
		return sum;
	}

	get targetMinutes(): number {
		return this.sprint?.target_minutes ?? 0;
	}

	get targetWords(): number | null {
		return this.sprint?.target_words ?? null;
	}

	get id(): number | null {
		return this.sprint?.id ?? null;
	}

	get paceSamples(): string {
		return paceSamplesText(this.windows);
	}

	get chapterBreakdown(): string {
		return chapterBreakdownText(this.chapters);
	}

	/** Before the window opens `project`: a sprint of another project is paused and dropped. */
	async release(project: string): Promise<void> {
		if (this.project === project) {
			return;
		}
		if (this.status === 'running') {
			await this.pause();
		}
		this.drop();
		this.initialised = false;
		this.project = null;
	}

	/** Once a project is open: adopts its active sprint, left paused with the clock where its last
	 *  save left it. Looks once per project; a failed look is tried again at the next call. */
	async init(project = ''): Promise<void> {
		if (this.initialised && this.project === project) {
			return;
		}
		if (this.project !== project) {
			this.drop();
			this.project = project;
		}
		this.initialised = true;
		try {
			const found = await getActiveSprint();
			if (!found || this.project !== project || this.sprint) {
				return;
			}
			this.adopt(found);
			if (found.status === 'running') {
				try {
					await pauseSprint(found.id);
				} catch (err) {
					console.warn('[sprint] pause failed', err);
				}
			}
		} catch (err) {
			console.debug('[sprint] init skipped (likely no project open):', err);
			if (this.project === project) {
				this.initialised = false;
			}
		}
	}

	async start(opts: { targetMinutes: number; targetWords: number | null }): Promise<number> {
		if (this.isActive) {
			throw new Error('A sprint is already active');
		}
		const id = await createSprint(opts.targetMinutes, opts.targetWords ?? null);
		await startSprint(id);
		const record = await getSprint(id);
		if (!record) {
			throw new Error('Failed to fetch new sprint');
		}
		this.sprint = record;
		this.windows.clear();
		this.chapters.clear();
		this.lastSavedWindow = -1;
		this.pauseStart = 0;
		this.warned = false;
		this.tick++;
		this.startTicker();
		return id;
	}

	async pause(): Promise<void> {
		if (!this.sprint || this.status !== 'running') {
			return;
		}
		this.pauseStart = this.deps.now();
		this.sprint.status = 'paused';
		try {
			await pauseSprint(this.sprint.id);
		} catch (err) {
			console.warn('[sprint] pause failed', err);
		}
		await this.save();
	}

	async resume(): Promise<void> {
		if (!this.sprint || this.status !== 'paused') {
			return;
		}
		const s = this.sprint;
		if (this.pauseStart) {
			s.paused_seconds += Math.floor((this.deps.now() - this.pauseStart) / 1000);
		}
		s.status = 'running';
		this.pauseStart = 0;
		this.tick++;
		try {
			await resumeSprint(s.id, s.paused_seconds);
		} catch (err) {
			console.warn('[sprint] resume failed', err);
		}
	}

	/** Ends the sprint with `finalStatus`; answers its id, or null without a sprint. */
	async finish(finalStatus = 'completed'): Promise<number | null> {
		if (!this.sprint) {
			return null;
		}
		this.stopTicker();
		const id = this.sprint.id;
		const words = this.wordsWritten;
		const elapsed = this.elapsed;
		const paused = this.pausedSeconds;
		const samples = this.paceSamples;
		const breakdown = this.chapterBreakdown;
		const sent = finalizeSprint(id, finalStatus, words, elapsed, paused, samples, breakdown);
		this.drop();
		try {
			await sent;
		} catch (err) {
			console.warn('[sprint] finalize failed', err);
		}
		return id;
	}

	/** One word committed in the editor: counted only while running. */
	recordWord(): void {
		if (this.status !== 'running') {
			return;
		}
		const w = windowOf(this.elapsed);
		this.windows.set(w, (this.windows.get(w) ?? 0) + 1);
		const { id, title } = this.activeChapter;
		if (id !== null) {
			const had = this.chapters.get(id);
			this.chapters.set(id, { title: title || had?.title || '', words: (had?.words ?? 0) + 1 });
		}
		this.tick++;
	}

	setActiveChapter(id: number | null, title?: string | null): void {
		this.activeChapter = { id, title: title ?? '' };
	}

	/** Saves progress without waiting (the window is about to go). */
	saveOnUnload(): void {
		if (this.isActive) {
			void this.save();
		}
	}

	/** Saves progress before the window closes; the close waits for it. */
	saveBeforeClose(): Promise<void> {
		return this.isActive ? this.save() : Promise.resolve();
	}

	/** Saves the progress of the held sprint; a failure only reaches the console. */
	save(): Promise<void> {
		const s = this.sprint;
		if (!s) {
			return Promise.resolve();
		}
		return updateSprintProgress(
			s.id,
			this.wordsWritten,
			this.elapsed,
			this.pausedSeconds,
			this.paceSamples,
			this.chapterBreakdown
		).then(
			() => {},
			(err: unknown) => console.debug('[sprint] persist deferred:', err)
		);
	}

	private onTick(): void {
		this.tick++;
		const s = this.sprint;
		const elapsed = this.elapsed;
		if (!s || elapsed <= 0 || s.status !== 'running') {
			return;
		}
		const w = windowOf(elapsed);
		if (w > this.lastSavedWindow) {
			this.lastSavedWindow = w;
			void this.save();
		}
		const target = s.target_minutes * 60;
		const left = target - elapsed;
		if (!this.warned && left > 0 && left <= WARNING_FROM_S) {
			this.warned = true;
			this.deps.play(WARNING_SOUND);
		}
		if (elapsed >= target) {
			this.deps.play(END_SOUND);
			this.finish('completed').catch((err: unknown) =>
				console.warn('[sprint] auto-finish failed', err)
			);
		}
	}

	private adopt(found: Sprint): void {
		const now = this.deps.now();
		const windows = readWindowCounts(found.pace_samples ?? '');
		if (!windows) {
			console.warn('[sprint] bad pace_samples JSON');
		}
		const chapters = readChapterCounts(found.chapter_breakdown ?? '');
		if (!chapters) {
			console.warn('[sprint] bad chapter_breakdown JSON');
		}
		this.windows = windows ?? new Map();
		this.chapters = chapters ?? new Map();
		this.lastSavedWindow = this.windows.size > 0 ? Math.max(...this.windows.keys()) : -1;
		this.warned = false;
		this.sprint = {
			...found,
			status: 'paused',
			paused_seconds: pausedForElapsed(found.started_at, found.actual_seconds, now)
		};
		this.pauseStart = now;
		this.tick++;
		this.startTicker();
	}

	private startTicker(): void {
		if (this.ticker === null) {
			this.ticker = setInterval(() => this.onTick(), TICK_MS);
		}
	}

	private stopTicker(): void {
		if (this.ticker !== null) {
			clearInterval(this.ticker);
			this.ticker = null;
		}
	}

	/** Forgets the held sprint and its counts, nothing sent. */
	private drop(): void {
		this.stopTicker();
		this.sprint = null;
		this.pauseStart = 0;
		this.lastSavedWindow = -1;
		this.windows = new Map();
		this.chapters = new Map();
		this.activeChapter = { id: null, title: '' };
		this.warned = false;
		this.tick++;
	}
}

export const sprintStore = new SprintStore();
// A sprint of the project being left is paused in its own file before another project opens.
onLeaveProject({ flush: (next) => sprintStore.release(next ?? ''), reset: () => {} });
