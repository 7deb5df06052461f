// The one road from a page to the back end: `callCommand` hands the bridge a command name and one
// argument object and passes the answer or the failure on unchanged. Failures whose text shows
// signs of a damaged project database raise one warning toast at most every 30 seconds, per window.
import { invoke } from '$lib/shell/bridge';
import { showToast } from '$lib/stores/toasts.svelte';
import { scopedCall } from './project-scope';

const DAMAGE_PHRASES = [
	'malformed',
	'not a database',
	'disk i/o error',
	'database corruption',
	'unable to open database'
];
export const DAMAGE_WARNING_INTERVAL_MS = 30_000;
export const DAMAGE_WARNING_TEXT =
	'There may be a problem with your project file. Make a copy of your .tlw file somewhere safe right now, then restart the app. If the folder is synced by OneDrive or Dropbox, pause syncing.';

/** True when a failure value reads like a damaged database file. */
export function looksLikeDamage(failure: unknown): boolean {
	const text = (failure === undefined || failure === null ? '' : String(failure)).toLowerCase();
	return DAMAGE_PHRASES.some((p) => text.includes(p));
}

/** Rate-limited damage warning; `now` and `warn` are injected so the interval can be tested. */
export class DamageWatch {
	private lastWarning = 0;

	constructor(
		private readonly now: () => number = () => Date.now(),
		private readonly warn: (failure: unknown) => void = defaultWarn
	) {}

	/** Looks at one failure; warns when it shows damage and the last warning is 30 s old. */
	check(failure: unknown): void {
		if (!looksLikeDamage(failure)) {
			return;
		}
		const t = this.now();
		if (t - this.lastWarning < DAMAGE_WARNING_INTERVAL_MS) {
			return;
		}
		this.lastWarning = t;
		this.warn(failure);
	}
}

function defaultWarn(failure: unknown): void {
	showToast(DAMAGE_WARNING_TEXT, 'error', DAMAGE_WARNING_INTERVAL_MS);
	console.error('[db] possible database damage:', failure);
}

const damageWatch = new DamageWatch();

// The commands that work on the open project (the command table's "project" mark); the generated
// command module lists them when it loads.
const projectCommands = new Set<string>();

/** Marks commands as working on the open project, so that they stay with the project they were for. */
export function markProjectCommands(names: readonly string[]): void {
	names.forEach((n) => projectCommands.add(n));
}

async function send<T>(name: string, args: Record<string, unknown>): Promise<T> {
	try {
		return await invoke<T>(name, args);
	} catch (failure) {
		damageWatch.check(failure);
		throw failure;
	}
}

/**
 * Sends one command; resolves with its reply, rejects with the bridge's failure value unchanged.
 * A command on the open project is tied to the project it was started for (project-scope.ts).
 */
export function callCommand<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
	return projectCommands.has(name)
		? scopedCall(name, () => send<T>(name, args))
		: send<T>(name, args);
}
