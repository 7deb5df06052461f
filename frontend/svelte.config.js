import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** One entry document (index.html) and a client-side router: the shell answers every route path
 *  with that document, so there is no server rendering and no per-route HTML. */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		adapter: adapter({ pages: 'build', assets: 'build', fallback: undefined, strict: false }),
		// Absolute asset paths: a window may load the entry document at any route path.
		paths: { relative: false },
		output: { bundleStrategy: 'split' },
		// A fixed name instead of the build's time: the same sources give the same files, so the
		// shell re-embeds and relinks only when the front end really changed. Nothing polls for it.
		version: { name: 'tallowby' }
	}
};

export default config;
