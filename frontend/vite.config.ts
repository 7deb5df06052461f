import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { fileURLToPath } from 'node:url';
import { configDefaults, defineConfig } from 'vitest/config';

export default defineConfig({
	plugins: [sveltekit(), svelteTesting()],
	test: {
		environment: 'jsdom',
		// Test files named *.built.spec.ts run the built back end (tlw-cmd) and outside tools; they run
		// after the build, alone, when TLW_BUILT_SPECS is set (scripts/test-ebook.sh).
		include: process.env.TLW_BUILT_SPECS
			? ['src/**/*.built.spec.ts']
			: ['src/**/*.spec.ts', 'scripts/**/*.spec.ts'],
		exclude: process.env.TLW_BUILT_SPECS
			? configDefaults.exclude
			: [...configDefaults.exclude, '**/*.built.spec.ts'],
		setupFiles: ['src/test-setup.ts'],
		// A real editor in jsdom is slow on a small, busy machine: a test or a hook that takes long there
		// is not a fault, so the limits only stop one that hangs.
		testTimeout: 120_000,
		hookTimeout: 120_000,
		// The tests run against an in-memory stand-in for the shell bridge.
		alias: {
			'$lib/shell/bridge': fileURLToPath(new URL('./src/test/fake-bridge.ts', import.meta.url))
		}
	}
});
