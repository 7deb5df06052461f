// Shell figures, printed: cold start to the first painted frame of the entry page (on two cores),
// the command round trip from a page, and 5 MiB of bytes through the bridge each way. Runs the test
// build under the display it is given (bench/shell/run.sh provides one).
import { spawn } from 'node:child_process';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const BIN = process.env.TLW_TEST_BIN;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs, unit = 'ms', digits = 1) => `median ${median(xs).toFixed(digits)} ${unit} (min ${Math.min(...xs).toFixed(digits)}, max ${Math.max(...xs).toFixed(digits)}, n=${xs.length})`;

// exec → the page's second animation frame after its document loaded, reported by the test build.
function coldStart(cores, env) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn('taskset', ['-c', cores, BIN], {
      env: { ...process.env, ...env, TLW_TEST_FIRST_FRAME: '1', TLW_TEST_QUIT_AFTER_FIRST_FRAME: '1' },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    let t1 = null;
    child.stdout.on('data', (d) => {
      out += d;
      if (t1 === null && out.includes('tlw-test: first-frame')) {
        t1 = process.hrtime.bigint();
      }
    });
    child.on('exit', () => (t1 === null ? reject(new Error('no first frame')) : resolve(Number(t1 - t0) / 1e6)));
  });
}

// A returning user's start (the data folder and its stores exist), and a first start on a fresh
// account, which also creates the stores.
const home = freshHome().env;
await coldStart('0,1', home);
const starts = [];
const firsts = [];
for (let i = 0; i < 7; i++) {
  starts.push(await coldStart('0,1', home));
}
for (let i = 0; i < 7; i++) {
  firsts.push(await coldStart('0,1', freshHome().env));
}
console.log(`cold start to first frame, 2 cores: ${fmt(starts)}`);
console.log(`first start on a fresh account, 2 cores: ${fmt(firsts)}`);

const app = await startApp({ env: freshHome().env });
try {
  const trip = await app.executeAsync(
    `const done = arguments[0];
     (async () => {
       const t = window.__TLW__;
       for (let i = 0; i < 200; i++) await t.invoke('test_echo:add_alias', { entityId: i, alias: 'warm' });
       const batches = [];
       for (let b = 0; b < 100; b++) {
         const t0 = performance.now();
         for (let i = 0; i < 10; i++) await t.invoke('test_echo:add_alias', { entityId: i, alias: 'Kit' });
         batches.push((performance.now() - t0) / 10);
       }
       done(batches);
     })();`,
  );
  console.log(`command round trip (JSON in and out, batches of 10): ${fmt(trip, 'ms', 3)}`);

  const bytes = await app.executeAsync(
    `const done = arguments[0];
     (async () => {
       const t = window.__TLW__;
       const n = 5 * 1024 * 1024;
       const data = new Uint8Array(n);
       for (let i = 0; i < n; i++) data[i] = (i * 31) & 255;
       const up = [], down = [];
       for (let r = 0; r < 5; r++) {
         let t0 = performance.now();
         const len = await t.invoke('test_bytes_length', { bytes: data });
         up.push(performance.now() - t0);
         if (len !== n) throw new Error('length ' + len);
         t0 = performance.now();
         const back = await t.invoke('test_make_bytes', { n });
         down.push(performance.now() - t0);
         if (!(back instanceof Uint8Array) || back.length !== n || back[n - 1] !== (n - 1) % 256) throw new Error('bytes');
       }
       done({ up, down });
     })().catch((e) => done({ error: String(e) }));`,
  );
  if (bytes.error) {
    throw new Error(bytes.error);
  }
  console.log(`5 MiB page → back end: ${fmt(bytes.up)}`);
  console.log(`5 MiB back end → page: ${fmt(bytes.down)}`);
} finally {
  await app.close();
}
