import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkArgs } from '../../../../scripts/bridge/gen-args.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(
	readFileSync(join(here, '../../../../src/lib/command_table.json'), 'utf8')
);

describe('argument defaults in the command table', () => {
	it('declares one for every optional argument, each fitting its type', () => {
		expect(checkArgs(table)).toEqual([]);
	});

	it.each([
		[['minCount', '?unsigned'], 'declares its default'],
		[['minCount', '?unsigned', -1], 'does not fit'],
		[['minCount', '?unsigned', 2.5], 'does not fit'],
		[['query', 'string', null], 'does not fit'],
		[['fuzzy', 'boolean', 'false'], 'does not fit'],
		[['command', 'string'], 'hide the record'],
		[['days'], 'is [key, type]']
	])('refuses %j', (arg, problem) => {
		const problems = checkArgs({ commands: [{ name: 'x', args: [arg] }] });
		expect(problems).toHaveLength(1);
		expect(problems[0]).toContain(problem);
	});
});
