import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** One entry document (index.html) and a client-side router: the shell answers every route path
 *  with that document, so there is no server rendering and no per-route HTML. */
const config = {
	preprocess: vitePreprocess(),
	kit: {
		adapter: adapter({ pages: 'build', assets: 'build', fallback: undefined, strict: true }),
		output: { bundleStrategy: 'split' }
	}
};

export default config;
