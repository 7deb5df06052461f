// Start-up failures of the shipped executable: the process ends with status 101 and the panic
// report names the failed step.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { freshHome } from './driver.mjs';

const APP = process.env.TLW_APP_BIN;
const TEST_APP = process.env.TLW_TEST_BIN;

function start(binary, env) {
  return spawnSync(binary, [], { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 60_000 });
}

describe('start-up failures', { skip: !APP && 'TLW_APP_BIN names the shipped executable' }, () => {
  it('stops when the seed library is missing, without creating it', () => {
    const { root, env } = freshHome();
    const bin = join(root, 'install/tallowby');
    mkdirSync(dirname(bin), { recursive: true });
    copyFileSync(APP, bin);
    const r = start(bin, env);
    assert.equal(r.status, 101);
    const report = readFileSync(join(env.TMPDIR, 'tallowby-panic.log'), 'utf8');
    assert.match(report, /^=== PANIC @ unix:\d+ ===\nlocation: .+:\d+:\d+\nmessage: Failed to open bundled seed library DB: unable to open database file\n\nbacktrace:\n/);
    assert.equal((statSync(join(env.TMPDIR, 'tallowby-panic.log')).mode & 0o777).toString(8), '600');
    assert.throws(() => statSync(join(root, 'install/resources/famous_books_seed.db')));
    // The log file was begun before the failure.
    assert.ok(statSync(join(env.XDG_DATA_HOME, 'com.tallowby.app/logs/Tallowby.log')).isFile());
  });

  it('stops at the palette store when the data folder is blocked by a file', () => {
    const { env } = freshHome();
    writeFileSync(join(env.XDG_DATA_HOME, 'com.tallowby.app'), 'a file, not a folder');
    const r = start(APP, env);
    assert.equal(r.status, 101);
    const report = readFileSync(join(env.TMPDIR, 'tallowby-panic.log'), 'utf8');
    assert.match(report, /\nmessage: Failed to init palettes DB: unable to open database file\n\nbacktrace:\n/);
    assert.match(r.stdout, /\[WARN\]\[tlw::startup\] \[log\] cannot open log file /);
  });

  it('ends at once, with one line on standard error, when building the configuration panics', () => {
    const { env } = freshHome();
    const r = start(TEST_APP, { ...env, TLW_TEST_CONTEXT_PANIC: '1' });
    assert.equal(r.status, 101);
    assert.equal(r.stderr, 'tallowby: building the generated application context panicked\n');
    const report = readFileSync(join(env.TMPDIR, 'tallowby-panic.log'), 'utf8');
    assert.match(report, /\nmessage: test panic while building the context\n\nbacktrace:\n/);
    // No window came up, so the setup step never ran.
    assert.throws(() => statSync(join(env.XDG_DATA_HOME, 'com.tallowby.app')));
  });
});
