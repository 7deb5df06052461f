// Shared set-up for the front-end tests: nothing leaks from one test into the next.
import { afterEach, beforeEach, vi } from 'vitest';
import { configure } from '@testing-library/svelte';
import { fakeBridge } from './test/fake-bridge';
import { resetProjectScopeForTests } from '$lib/api/project-scope';
import { STATE_WAIT_MS } from './test/waits';

// findBy… and waitFor wait for the page's state, not a second of the clock.
configure({ asyncUtilTimeout: STATE_WAIT_MS });

// jsdom has no Web Animations; transitions only need an animation that finishes at once.
if (typeof Element !== 'undefined' && !Element.prototype.animate) {
	Element.prototype.animate = function () {
		let onfinish: (() => void) | null = null;
		const animation = {
			cancel() {},
			finish() {},
			currentTime: 0,
			get onfinish() {
				return onfinish;
			},
			set onfinish(f: (() => void) | null) {
				onfinish = f;
				queueMicrotask(() => f?.());
			}
		};
		return Object.assign(animation, {
			finished: Promise.resolve(animation)
		}) as unknown as Animation;
	};
}

beforeEach(() => {
	fakeBridge.reset();
	resetProjectScopeForTests();
});

afterEach(() => {
	vi.useRealTimers();
	vi.restoreAllMocks();
});
