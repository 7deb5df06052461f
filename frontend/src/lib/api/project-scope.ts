// Which project this window works on, and the rule that keeps the work of one project out of the
// next. The back end holds one open project; the stores and timers of a page outlive it. So every
// command that needs the open project is tied to the project the window had open when the command
// was started (or, for a delayed save, when the save was scheduled):
//   - a command started for a project the window has left is not sent (it would land in the next
//     project), and the window's log says so once per command name and project;
//   - an answer that arrives after the window left the project it was asked for is not handed back
//     to the stores of that project (they have been cleared for the next one).
// Either way the caller's promise never settles: the code that waits for it belonged to the project
// left and must not go on (nor report a failure that is none) in the next one.
// Leaving a project first writes what the registered stores still hold (while that project is still
// the open one), waits for every command of it to answer, then clears the stores and cancels their
// timers. A window that never opened a project (an analysis window reads the main window's project)
// is not checked; the main window closes those windows when it leaves the project.
import { showToast } from '$lib/stores/toasts.svelte';

export interface ProjectScope {
	readonly path: string;
	readonly serial: number;
}

/** What a store does when its window leaves a project: write what is pending, then start empty. */
export interface LeaveHook {
	/**
	 * Writes pending edits to the project being left; runs while it is still the open one. `next`
	 * is the project file the window opens next, or null when another window takes the back end.
	 */
	flush?: (next: string | null) => Promise<unknown> | void;
	/** Cancels timers and forgets every record of the project left. */
	reset: () => void;
}

let current: ProjectScope | null = null;
let checked = false;
let serial = 0;
// The scope the command being started belongs to, while a scoped callback runs synchronously.
let ambient: ProjectScope | null | undefined = undefined;
let leaving: Promise<void> | null = null;
const hooks = new Set<LeaveHook>();
const inFlight = new Map<ProjectScope, number>();
const logged = new Set<string>();
let idleWaiters: (() => void)[] = [];

/** The project this window has open, or null. */
export function currentProject(): ProjectScope | null {
	return current;
}

/** Called once `open_project` succeeded in this window: from now on its commands belong to `path`. */
export function enterProject(path: string): ProjectScope {
	checked = true;
	current = { path, serial: ++serial };
	return current;
}

/** Called once `close_project` succeeded in this window. */
export function closedProject(): void {
	current = null;
}

/** Runs `fn` so that the commands it starts synchronously belong to `scope`. */
export function inProject<T>(scope: ProjectScope | null, fn: () => T): T {
	const before = ambient;
	ambient = scope;
	try {
		return fn();
	} finally {
		ambient = before;
	}
}

/** Wraps a callback so that, whenever it runs, what it starts belongs to the project of now. */
export function bindToProject<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
	const scope = current;
	return (...args: A) => inProject(scope, () => fn(...args));
}

type TimerHandle = ReturnType<typeof setTimeout>;
const timers = new Map<TimerHandle, { scope: ProjectScope | null; run: () => void }>();

/**
 * `setTimeout` for a delayed save: its callback belongs to the project open when it was
 * scheduled, and when the window leaves that project first, it runs at once, before the leaving
 * goes on. Cancel it with `clearProjectTimeout`.
 */
export function projectTimeout(fn: () => void, ms: number): TimerHandle {
	const run = bindToProject(fn);
	const handle: TimerHandle = setTimeout(() => {
		timers.delete(handle);
		run();
	}, ms);
	timers.set(handle, { scope: current, run });
	return handle;
}

export function clearProjectTimeout(handle: TimerHandle | null | undefined): void {
	if (handle !== null && handle !== undefined) {
		clearTimeout(handle);
		timers.delete(handle);
	}
}

// Runs the delayed saves of `scope` now, in the order they were scheduled.
function runTimersOf(scope: ProjectScope): void {
	for (const [handle, t] of [...timers]) {
		if (t.scope === scope) {
			clearProjectTimeout(handle);
			try {
				t.run();
			} catch (err) {
				console.warn('[project] a delayed save failed:', err);
			}
		}
	}
}

/** Registers a store's flush and reset for every leaving of a project; answers the unregister. */
export function onLeaveProject(hook: LeaveHook): () => void {
	hooks.add(hook);
	return () => hooks.delete(hook);
}

// Commands that only read: refusing them loses nothing the author made.
const READING =
	/^(get|list|scan|find|search|resolve|detect|check|count|debug|compile|export|generate)_|_analysis$|^(text|dialogue|word|adverb|relationship|chapter)_/;

/** The author is told once per project left that an edit made too late was not kept. */
export const DROPPED_EDIT_TEXT = 'A change made as you left the project could not be saved there.';

function logOnce(command: string, scope: ProjectScope | null): void {
	const key = `${scope?.serial ?? 0}:${command}`;
	if (logged.has(key)) {
		return;
	}
	logged.add(key);
	const what = scope ? `the project ${scope.path}` : 'a project';
	console.warn(`[project] "${command}" was not sent: this window has left ${what}`);
	const told = `${scope?.serial ?? 0}:told`;
	if (!READING.test(command) && !logged.has(told)) {
		logged.add(told);
		showToast(DROPPED_EDIT_TEXT, 'error');
	}
}

/**
 * Sends one project command through `send`, tied to its project: refused before sending when that
 * project is no longer the window's, and its answer withheld when the window left it meanwhile.
 */
export async function scopedCall<T>(command: string, send: () => Promise<T>): Promise<T> {
	const scope = ambient !== undefined ? ambient : current;
	if (!checked) {
		return send();
	}
	if (scope === null || scope !== current) {
		logOnce(command, scope);
		return never<T>();
	}
	inFlight.set(scope, (inFlight.get(scope) ?? 0) + 1);
	let answer: T;
	try {
		answer = await send();
	} catch (failure) {
		if (scope !== current) {
			return never<T>();
		}
		throw failure;
	} finally {
		const left = (inFlight.get(scope) ?? 1) - 1;
		if (left === 0) {
			inFlight.delete(scope);
			const waiters = idleWaiters;
			idleWaiters = [];
			waiters.forEach((w) => w());
		} else {
			inFlight.set(scope, left);
		}
	}
	return scope === current ? answer : never<T>();
}

function never<T>(): Promise<T> {
	return new Promise<T>(() => {});
}

// Resolves once no command of `scope` is waiting for its answer and the continuations of the last
// answers had their turn (a save that follows another save is started there). A page that keeps
// asking forever does not hold the leaving up: after a bounded number of rounds it goes on.
const SETTLE_ROUNDS = 50;

async function settle(scope: ProjectScope): Promise<void> {
	for (let round = 0; round < SETTLE_ROUNDS; round++) {
		if ((inFlight.get(scope) ?? 0) > 0) {
			await new Promise<void>((resolve) => idleWaiters.push(resolve));
		}
		await new Promise<void>((resolve) => setTimeout(resolve, 0));
		if ((inFlight.get(scope) ?? 0) === 0) {
			return;
		}
	}
}

/**
 * Leaves the open project: the registered stores write what they hold, every command of the
 * project answers, the stores are cleared, and the window has no project until it opens one. The
 * window leaves its project whenever the back end's project is about to change: before it opens a
 * project (the same one again included: it then starts from its stored state), and before another
 * window may open one. Calling it again while it runs joins the same leaving.
 */
export function leaveProject(next: string | null = null): Promise<void> {
	if (leaving) {
		return leaving;
	}
	const scope = current;
	if (scope === null) {
		return Promise.resolve();
	}
	leaving = (async () => {
		runTimersOf(scope);
		const flushes = [...hooks].map((h) =>
			inProject(scope, () => {
				try {
					return Promise.resolve(h.flush?.(next));
				} catch (err) {
					return Promise.reject(err);
				}
			})
		);
		for (const r of await Promise.allSettled(flushes)) {
			if (r.status === 'rejected') {
				console.warn('[project] writing pending edits before leaving failed:', r.reason);
			}
		}
		await settle(scope);
		for (const h of hooks) {
			try {
				h.reset();
			} catch (err) {
				console.warn('[project] clearing a store failed:', err);
			}
		}
		if (current === scope) {
			current = null;
		}
	})().finally(() => {
		leaving = null;
	});
	return leaving;
}

/** Waits for a leaving under way, if any. */
export function leavingDone(): Promise<void> {
	return leaving ?? Promise.resolve();
}

/** Test hook: forgets the window's project and what was logged (the stores stay registered). */
export function resetProjectScopeForTests(): void {
	current = null;
	checked = false;
	ambient = undefined;
	leaving = null;
	inFlight.clear();
	timers.clear();
	logged.clear();
	idleWaiters = [];
}
