import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
	plugins: [sveltekit(), svelteTesting()],
	test: {
		environment: 'jsdom',
		include: ['src/**/*.spec.ts', 'scripts/**/*.spec.ts'],
		setupFiles: ['src/test-setup.ts'],
		// A real editor in jsdom is slow on a small, busy machine; the default 5 s is not a fault here.
		testTimeout: 30_000,
		// The tests run against an in-memory stand-in for the shell bridge.
		alias: {
			'$lib/shell/bridge': fileURLToPath(new URL('./src/test/fake-bridge.ts', import.meta.url))
		}
	}
});
