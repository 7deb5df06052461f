// The driver's close() ends what its session started, whatever state the session is left in: the
// application, its web and network processes and the driver itself are all gone after it.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { freshHome, startApp, until } from './driver.mjs';

/** The processes running now (not ended, not zombies) whose environment holds `entry`. */
function processesWith(entry) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
      if (state !== 'Z' && state !== 'X' && readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').includes(entry)) {
        found.push(`${name} ${readFileSync(`/proc/${name}/comm`, 'utf8').trim()}`);
      }
    } catch {
      // Ended meanwhile, or not ours to read.
    }
  }
  return found;
}

/** The application's web processes (children of its process). */
function webProcesses(appPid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((name) => {
      try {
        const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
        const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        return ppid === appPid && readFileSync(`/proc/${name}/comm`, 'utf8').startsWith('WebKitWebProces');
      } catch {
        return false;
      }
    })
    .map(Number);
}

const running = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
};

const CASES = [
  ['a session in order', async () => {}],
  [
    'a second window left open',
    async (app) => {
      assert.deepEqual(await app.bridge('(t) => t.openWindow("import-1", { url: "/import", title: "Import manuscript" })'), { ok: null });
      await until(async () => (await app.windowHandles()).length === 2);
    },
  ],
  [
    'a web process that crashed',
    async (app) => {
      const crashed = webProcesses(app.appPid);
      assert.ok(crashed.length > 0, 'the application has a web process');
      crashed.forEach((pid) => process.kill(pid, 'SIGKILL'));
      await until(() => crashed.every((pid) => !running(pid)));
    },
  ],
  [
    'a session lost with its driver',
    async (app) => {
      process.kill(app.driver.pid, 'SIGKILL');
      await until(() => !running(app.driver.pid));
    },
  ],
];

describe('the end of a session', () => {
  for (const [name, leave] of CASES) {
    it(`ends every process it started after ${name}`, async () => {
      // A mark in the environment that every process of this session inherits.
      const mark = `TLW_E2E_SESSION=${randomUUID()}`;
      const [key, value] = mark.split('=');
      const app = await startApp({ env: { ...freshHome().env, [key]: value } });
      try {
        assert.ok(running(app.appPid), 'the application runs');
        assert.ok(processesWith(mark).length >= 3, 'the driver, the application and its web process carry the mark');
        await leave(app);
      } finally {
        await app.close();
      }
      assert.equal(running(app.appPid), false, 'the application has ended');
      // The web and network processes end once they lose the application.
      await until(() => processesWith(mark).length === 0).catch(() => {
        assert.deepEqual(processesWith(mark), [], 'processes of the session still running');
      });
    });
  }
});
