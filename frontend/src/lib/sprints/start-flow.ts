// The Start button of the sprints page: the form's refusals, the 3-2-1-GO countdown, the start
// itself and the way to the editor. Waiting, showing and going are injected so the order and the
// timings can be tested.
import { failureText } from '$lib/api/errors';
import { startRequest } from './figures';

export const COUNT_STEP_MS = 800;
export const GO_MS = 650;

export interface StartFlow {
	active: boolean;
	minutesField: unknown;
	targetField: unknown;
	/** The overlay's text, null to hide it. */
	show(text: string | null): void;
	wait(ms: number): Promise<void>;
	start(req: { targetMinutes: number; targetWords: number | null }): Promise<unknown>;
	clearTarget(): void;
	openEditor(): Promise<void>;
	toast(message: string, type: 'error' | 'success'): void;
	reload(): Promise<void>;
}

/** Runs one start; answers true when the sprint started. */
export async function runStart(f: StartFlow): Promise<boolean> {
	const req = startRequest(f.active, f.minutesField, f.targetField);
	if ('error' in req) {
		f.toast(req.error, 'error');
		return false;
	}
	try {
		for (const n of ['3', '2', '1']) {
			f.show(n);
			await f.wait(COUNT_STEP_MS);
		}
		f.show('GO!');
		await f.start(req);
		f.clearTarget();
		await f.wait(GO_MS);
		await f.openEditor();
		return true;
	} catch (err) {
		console.error('[sprints] start failed:', err);
		f.toast(`Could not start sprint: ${failureText(err)}`, 'error');
		await f.reload();
		return false;
	} finally {
		f.show(null);
	}
}
