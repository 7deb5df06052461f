// A small WebDriver client for the real executable: starts WebKitWebDriver on a free port with the
// test's environment, opens a session on the test build under --automation, and runs scripts in
// the page. One driver per session, always deleted, so a failed test never blocks the next one.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export const BIN = process.env.TLW_TEST_BIN;
if (!BIN) {
  throw new Error('TLW_TEST_BIN must name the test build of the executable (tallowby-test)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

/** A fresh home for one run: data, cache and config folders and a temporary folder. */
export function freshHome() {
  const root = mkdtempSync(join(tmpdir(), 'tlw-e2e-'));
  const env = {
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_CONFIG_HOME: join(root, 'config'),
    TMPDIR: join(root, 'tmp'),
  };
  for (const dir of Object.values(env)) {
    mkdirSync(dir, { recursive: true });
  }
  return { root, env };
}

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async call(method, path, body) {
    const res = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) {
      throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json.value)}`);
    }
    return json.value;
  }

  /** Runs an async function body in the page; `done(value)` is its last argument. */
  executeAsync(script, args = []) {
    return this.call('POST', '/execute/async', { script, args });
  }

  execute(script, args = []) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  /**
   * Calls a bridge function in the page and settles like it: {ok: value} or {err: text}. Byte
   * arrays in the value come back as {bytes: [...]} so they can cross WebDriver's JSON.
   */
  async bridge(expression, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       const args = Array.from(arguments).slice(0, -1);
       const show = (v) => v instanceof Uint8Array ? { bytes: Array.from(v) }
         : Array.isArray(v) ? v.map(show)
         : v && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, show(x)])) : v;
       Promise.resolve().then(() => (${expression})(window.__TLW__, ...args))
         .then((v) => done({ ok: show(v === undefined ? null : v) }), (e) => done({ err: String(e) }));`,
      args,
    );
  }

  windowHandles() {
    return this.call('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.call('POST', '/window', { handle });
  }

  async close() {
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE' });
    } finally {
      this.driver.kill();
    }
  }
}

/** Starts the driver and the application; the session's window is the main window. */
export async function startApp({ env = {}, args = [] } = {}) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout.on('data', (d) => process.env.TLW_E2E_VERBOSE && process.stderr.write(d));
  driver.stderr.on('data', (d) => process.env.TLW_E2E_VERBOSE && process.stderr.write(d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) {
        break;
      }
    } catch {
      if (i > 800) {
        driver.kill();
        throw new Error('WebKitWebDriver did not start');
      }
      await new Promise((r) => setTimeout(r, 25));
    }
  }
  const res = await fetch(`${base}/session`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BIN, args: ['--automation', ...args] } } },
    }),
  });
  const json = await res.json();
  if (!res.ok) {
    driver.kill();
    throw new Error(`session: ${JSON.stringify(json.value)}`);
  }
  const session = new Session(base, json.value.sessionId, driver);
  await session.executeAsync(
    `const done = arguments[0];
     const wait = () => window.__TLW__ && document.readyState === 'complete' ? done(true) : setTimeout(wait, 10);
     wait();`,
  );
  return session;
}

export { ELEMENT };
