// Shared set-up for the front-end specs: nothing leaks from one test into the next.
import { afterEach, beforeEach, vi } from 'vitest';
import { fakeBridge } from './test/fake-bridge';

beforeEach(() => {
	fakeBridge.reset();
});

afterEach(() => {
	vi.useRealTimers();
	vi.restoreAllMocks();
});
