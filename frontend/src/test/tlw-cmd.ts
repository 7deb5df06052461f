// The built back end's headless command runner, for the tests that check what the front end sends
// against what the back end really writes. Needs the build (TLW_BINARY_DIR, or build/ beside the
// front end).
import { spawnSync } from 'node:child_process';
import path from 'node:path';

/** The repository's root. */
export const SOURCE = path.resolve(process.cwd(), '..');
const BUILD = process.env.TLW_BINARY_DIR ?? path.join(SOURCE, 'build');
const TLW_CMD = path.join(BUILD, 'tlw-cmd');

/**
 * The bytes of the EPUB that tlw-cmd writes for `request` in a new project `name`.tlw in `dir`;
 * throws when tlw-cmd does not run, the project does not open or the export fails.
 */
export function exportEpub(dir: string, name: string, request: Record<string, unknown>): Buffer {
	const lines = [
		{ cmd: 'open_project', args: { filepath: path.join(dir, `${name}.tlw`) } },
		{ cmd: 'export_epub', args: { request } }
	];
	const answer = spawnSync(TLW_CMD, [], {
		cwd: dir,
		input: lines.map((l) => JSON.stringify(l)).join('\n') + '\n',
		encoding: 'utf8',
		maxBuffer: 1 << 28
	});
	if (answer.error) {
		throw new Error(`${TLW_CMD} did not run (build it first): ${answer.error.message}`);
	}
	const replies = answer.stdout.trim().split('\n');
	if (replies[0] !== '{"ok":null}') {
		throw new Error(`open_project failed: ${replies[0]}`);
	}
	const exported = JSON.parse(replies[1]) as { bytes?: string; err?: string };
	if (!exported.bytes) {
		throw new Error(`export_epub failed: ${replies[1]}`);
	}
	return Buffer.from(exported.bytes, 'base64');
}
