import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { stateWait } from '../../test/waits';
import {
	CREATE_RUN_ENDED,
	CREATE_RUN_STARTED,
	HELD_MESSAGES,
	IMPORT_RUN_STARTED
} from '$lib/library/run-guard';
import { RunGuardStore } from './run-guard.svelte';

/** The shell hands an event of `source` to this window's listeners. */
function tell(event: string, source: string): void {
	for (const h of fakeBridge.listeners.get(event) ?? []) {
		(h as (e: unknown) => void)({ event, source, payload: {} });
	}
}

let store = new RunGuardStore();
afterEach(() => store.stop());

describe('claiming a project creation in the main window', () => {
	it.each([
		{ name: 'alone: it goes on', first: null, refusal: null },
		{
			name: 'an import told first in the same instant: refused',
			first: 'import-1',
			refusal: HELD_MESSAGES.import
		}
	])('$name', async ({ first, refusal }) => {
		store = new RunGuardStore();
		store.start();
		const claim = store.claimCreation();
		// The shell hands a start back to every window only once this window has sent it.
		await vi.waitFor(
			() => expect(fakeBridge.emitted.map((e) => e.event)).toContain(CREATE_RUN_STARTED),
			stateWait
		);
		if (first) {
			tell(IMPORT_RUN_STARTED, first);
		}
		tell(CREATE_RUN_STARTED, 'main');
		if (!first) {
			// Told after this window's own start: the other window is the second, not this one.
			tell(IMPORT_RUN_STARTED, 'import-1');
		}
		const got = await claim;
		expect(got.refusal).toBe(refusal);
		await got.release();
		const told = fakeBridge.emitted.map((e) => e.event);
		expect(told).toEqual([CREATE_RUN_STARTED, CREATE_RUN_ENDED]);
	});

	it('refused before anything is told while another window runs', async () => {
		store = new RunGuardStore();
		store.start();
		tell(IMPORT_RUN_STARTED, 'import-1');
		expect((await store.claimCreation()).refusal).toBe(HELD_MESSAGES.import);
		expect(fakeBridge.emitted).toEqual([]);
	});
});
