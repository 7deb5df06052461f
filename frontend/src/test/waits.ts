// How long a test waits for a state before it fails. A wait ends as soon as its state comes; the
// limit is only there to fail a state that never comes, so it is long enough for the busiest machine.
export const STATE_WAIT_MS = 20_000;

/** Options of `vi.waitFor` with that limit. */
export const stateWait = { timeout: STATE_WAIT_MS };
