// The update flow in the real executable: a newer release at a loopback HTTPS server (with its own
// test authority) is offered with the question dialog; a package that fails its signature check
// is retried behind the overlay and then explained by the "not verified" dialog.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { freshHome, skipWithoutFrontend as skip, startApp } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const sh = (cmd, args, cwd) => execFileSync(cmd, args, { cwd, stdio: ['ignore', 'pipe', 'ignore'] });

/** A throwaway authority, server certificate and signing key, and the server itself. */
async function startUpdateServer(dir) {
  const www = join(dir, 'www');
  mkdirSync(www);
  sh('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Tallowby Test CA'], dir);
  sh('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'srv.key', '-out', 'srv.csr', '-subj', '/CN=127.0.0.1'], dir);
  writeFileSync(join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\n');
  sh('openssl', ['x509', '-req', '-in', 'srv.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'srv.pem', '-days', '2', '-extfile', 'ext.cnf'], dir);
  sh('minisign', ['-G', '-W', '-p', 'k.pub', '-s', 'k.key'], dir);
  const server = spawn('python3', [join(here, '../updater/https_server.py'), www, join(dir, 'srv.pem'), join(dir, 'srv.key'), '300'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const port = await new Promise((resolve) => createInterface({ input: server.stdout }).once('line', resolve));
  return { server, www, base: `https://127.0.0.1:${port}`, pubkey: readFileSync(join(dir, 'k.pub')).toString('base64') };
}

/** Polls the dialogs the test build was asked for until one has `title`. */
async function dialogTitled(app, title, timeoutMs = 30_000) {
  const start = Date.now();
  for (;;) {
    const r = await app.bridge("(t) => t.invoke('test_dialog_requests')");
    const found = (r.ok ?? []).find((d) => d.title === title);
    if (found) {
      return found;
    }
    if (Date.now() - start > timeoutMs) {
      throw new Error(`no dialog "${title}" in ${JSON.stringify(r)}`);
    }
    await new Promise((res) => setTimeout(res, 100));
  }
}

async function overlayTitle(app, text, timeoutMs = 30_000) {
  const start = Date.now();
  for (;;) {
    const t = await app.execute("return document.querySelector('.update-title')?.textContent ?? null").catch(() => null);
    if (t === text) {
      return;
    }
    if (Date.now() - start > timeoutMs) {
      throw new Error(`overlay never showed "${text}" (last: ${t})`);
    }
    await new Promise((res) => setTimeout(res, 50));
  }
}

describe('update flow', { skip }, () => {
  let dir;
  let srv;
  let app;
  let installed;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'tlw-e2e-update-'));
    srv = await startUpdateServer(dir);
    // A package whose signature belongs to other bytes: every attempt fails its check.
    writeFileSync(join(dir, 'signed.bin'), 'the genuine package');
    sh('minisign', ['-S', '-W', '-s', 'k.key', '-m', 'signed.bin', '-x', 'signed.minisig', '-t', 'test release'], dir);
    writeFileSync(join(srv.www, 'pkg'), 'a tampered package');
    writeFileSync(
      join(srv.www, 'latest.json'),
      JSON.stringify({
        version: '9.9.9',
        notes: 'Quicker saves.',
        pub_date: '2026-12-01T10:00:00Z',
        platforms: { 'linux-x86_64': { url: `${srv.base}/pkg`, signature: readFileSync(join(dir, 'signed.minisig'), 'utf8') } },
      }),
    );
    installed = join(dir, 'install', 'tallowby');
    mkdirSync(dirname(installed));
    writeFileSync(installed, 'the running version');
    const home = freshHome();
    app = await startApp({
      env: {
        ...home.env,
        TLW_TEST_UPDATE_ENDPOINT: `${srv.base}/latest.json`,
        TLW_TEST_UPDATE_PUBKEY: srv.pubkey,
        TLW_TEST_UPDATE_CA: join(dir, 'ca.pem'),
        TLW_TEST_INSTALL_TARGET: installed,
        // "Update" at the question, then "Close" at the failure dialog.
        TLW_TEST_DIALOG_ANSWERS: JSON.stringify([{ confirmed: true }, { confirmed: false }]),
      },
    });
  });

  after(async () => {
    await app?.close();
    srv?.server.kill();
    if (dir) {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('asks with the offered version and its notes', async () => {
    const q = await dialogTitled(app, 'Update Available');
    assert.equal(q.message, 'Version 9.9.9 is available.\n\nQuicker saves.\n\nDownload and install now? The app will restart when finished.');
    assert.equal(q.kind, 'info');
    assert.equal(q.okLabel, 'Update');
    assert.equal(q.cancelLabel, 'Later');
  });

  it('retries behind the overlay, then explains the failed check and installs nothing', async () => {
    await overlayTitle(app, 'Retrying download…');
    assert.equal(
      await app.execute("return document.querySelector('.update-status')?.textContent"),
      'Connection interrupted — retrying…',
    );
    const failure = await dialogTitled(app, 'Update could not be verified');
    assert.equal(failure.kind, 'error');
    assert.equal(failure.okLabel, 'Download manually');
    assert.equal(failure.cancelLabel, 'Close');
    assert.equal(await app.execute("return document.querySelector('.update-backdrop')"), null);
    assert.equal(readFileSync(installed, 'utf8'), 'the running version');
    const opened = await app.bridge("(t) => t.invoke('test_desktop_opened')");
    assert.deepEqual(opened.ok, []);
  });
});
