// Painting on a machine whose only GL is a software rasterizer (Mesa's, under Xvfb), printed: for
// WebKitGTK's default (tiles painted through GL, by its GPU painting threads, on the rasterizer), its
// CPU painting (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, the GL compositor kept) and compositing off
// (WEBKIT_DISABLE_COMPOSITING_MODE=1, as a hardware acceleration policy of never; no GL at all):
// - start: exec to the entry page's first painted frame (as bench/shell), a returning user's start;
// - typing: keys typed for real at the end of a chapter of 3,000 words, each timed in the page from
//   its keydown to the second animation frame after it, when the frame holding the letter is on
//   screen;
// - the web process's painting threads, as seen in /proc, which show the setting took.
// The settings take turns in each round, so that the machine's load falls on each alike; the load
// average is printed: on a busy machine the figures are noisy.
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const BIN = process.env.TLW_TEST_BIN;
const ROUNDS = Number(process.argv[2] ?? 5);
const KEYS = 40;

const MODES = [
  ['GPU painting (default)', {}],
  ['CPU painting', { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' }],
  ['compositing off', { WEBKIT_DISABLE_COMPOSITING_MODE: '1' }],
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(0.95 * xs.length))];
const fmt = (xs) =>
  xs.length === 0 ? 'no figure' : `median ${median(xs).toFixed(1)} ms, p95 ${p95(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;

function start(env) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(BIN, [], {
      env: { ...process.env, ...env, TLW_TEST_FIRST_FRAME: '1', TLW_TEST_QUIT_AFTER_FIRST_FRAME: '1' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    let t1 = null;
    child.stdout.on('data', (d) => {
      out += d;
      if (t1 === null && out.includes('tlw-test: first-frame')) {
        t1 = process.hrtime.bigint();
      }
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code, signal) =>
      t1 === null
        ? reject(new Error(`no first frame (exit ${code ?? signal}): ${err.trim().split('\n').slice(-3).join(' | ')}`))
        : resolve(Number(t1 - t0) / 1e6),
    );
  });
}

/** Thread names of the application's web process, counted. */
function paintingThreads(appPid) {
  const counts = {};
  for (const p of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) !== appPid || !readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces')) {
        continue;
      }
      for (const t of readdirSync(`/proc/${p}/task`)) {
        const name = readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
        if (/Skia|llvmpipe|Compositor/.test(name)) {
          counts[name] = (counts[name] ?? 0) + 1;
        }
      }
    } catch {
      // Ended meanwhile.
    }
  }
  return Object.entries(counts).map(([k, v]) => `${k} x${v}`).join(', ') || 'none';
}

const WORDS = 'the rain had not stopped since morning and she walked along the harbour wall counting boats that would never sail again while gulls argued over nets'.split(' ');
const chapterText = Array.from({ length: 30 }, (_, p) =>
  Array.from({ length: 100 }, (_, w) => WORDS[(p * 7 + w * 3) % WORDS.length]).join(' ') + '.',
).join('\n');

async function typing(env) {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const settings = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  mkdirSync(folder, { recursive: true });
  mkdirSync(dirname(settings), { recursive: true });
  writeFileSync(settings, JSON.stringify({ projectsDir: folder }));
  const app = await startApp({ env: { ...home.env, ...env } });
  try {
    await app.setSize(1400, 900);
    await app.newManuscript('Latency');
    await app.click('.prose-editor');
    await app.insertText(chapterText);
    await app.savedChapterText((await app.invoke('get_chapters_meta'))[0].id, 'gulls');
    await app.settled();
    await app.execute(
      `window.__lat = [];
       document.addEventListener('keydown', () => {
         const t = performance.now();
         requestAnimationFrame(() => requestAnimationFrame(() => window.__lat.push(performance.now() - t)));
       }, true);
       return true;`,
    );
    for (let i = 0; i < KEYS; i++) {
      const n = await app.execute('return window.__lat.length');
      await app.keys(WORDS[i % WORDS.length][0]);
      await app.waitFor(`return window.__lat.length > ${n}`);
    }
    const lat = await app.execute('return window.__lat');
    return { lat: lat.slice(5), threads: paintingThreads(app.appPid) };
  } finally {
    await app.close();
  }
}

console.log(`load average at start: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
const starts = MODES.map(() => []);
const typed = MODES.map(() => []);
const threads = MODES.map(() => '');
const failures = MODES.map(() => []);
for (let round = 0; round < ROUNDS; round++) {
  for (const [i, [, env]] of MODES.entries()) {
    // A start or a session that fails is counted and told, not measured.
    try {
      const home = freshHome().env;
      await start({ ...home, ...env });
      starts[i].push(await start({ ...home, ...env }));
    } catch (e) {
      failures[i].push(`start: ${e.message}`);
    }
    try {
      const r = await typing(env);
      typed[i].push(...r.lat);
      threads[i] = r.threads;
    } catch (e) {
      failures[i].push(`typing: ${e.message.split('\n')[0]}`);
    }
  }
}
for (const [i, [name, env]] of MODES.entries()) {
  const vars = Object.entries(env).map(([k, v]) => `${k}=${v}`).join(' ') || 'no variable';
  console.log(`${name} (${vars})`);
  console.log(`  start to first frame: ${fmt(starts[i])}`);
  console.log(`  keydown to the frame showing it: ${fmt(typed[i])}`);
  console.log(`  web process painting threads: ${threads[i]}`);
  console.log(`  failed: ${failures[i].length ? failures[i].join('; ') : 'none'}`);
}
console.log(`load average at end: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
