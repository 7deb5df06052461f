// Runs the entity-mark benchmarks with the front end's packages in a browser-like DOM:
//   bench/entity_marks/run.sh
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const frontend = path.resolve(here, '../../frontend');

export default {
	root: frontend,
	resolve: { alias: { $lib: path.join(frontend, 'src/lib') } },
	test: {
		environment: 'jsdom',
		dir: here,
		include: ['**/*.bench.ts'],
		testTimeout: 600_000
	}
};
