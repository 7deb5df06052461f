// Import window figures, printed: a DOCX of 3,000 blocks in 40 chapters, from the window's start to
// every block painted (and the parse command alone), then "Import 40 chapters" from the click to
// the window closed, step by step: opening the new project, and for each chapter the repaint the
// page waits for, add_chapter, the chapter document built in the page, and update_chapter_content.
// The steps are timed by wrapping the page's bridge, whose log is sent to the main window before
// the import window closes.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sum = (xs) => xs.reduce((a, b) => a + b, 0);
const fmt = (xs) =>
  `total ${sum(xs).toFixed(0)} ms, median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
execFileSync('python3', [join(here, 'window-input.py'), home.root]);
const docx = join(home.root, 'Window Bench.docx');

const app = await startApp({ env: home.env });
try {
  const [main] = await app.windowHandles();
  await app.waitFor("return document.querySelector('.empty')");
  await app.bridge(
    `async (t) => { window.__log = null; await t.listen('bench-import', (e) => { window.__log = e.payload; }); }`,
  );

  const runs = [];
  for (let i = 0; i < 3; i++) {
    const label = `import-${Date.now()}`;
    const url = `/import?path=${encodeURIComponent(docx)}`;
    await app.bridge('(t, l, u) => t.openWindow(l, { url: u, title: "Import manuscript", width: 1100, height: 800 })', [label, url]);
    const handles = await app.windowHandles();
    await app.switchTo(handles.find((h) => h !== main));
    // Watched from inside the page, frame by frame: the driver's own round trips do not count.
    const painted = await app.executeAsync(
      `const done = arguments[0];
       const poll = () => document.querySelectorAll('.preview .block').length === 3000
         ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))
         : requestAnimationFrame(poll);
       poll();`,
    );
    const parse = await app.executeAsync(
      `const [path, done] = arguments; const t0 = performance.now();
       window.__TLW__.invoke('parse_import_file', { path, method: null }).then(() => done(performance.now() - t0));`,
      [docx],
    );
    runs.push({ painted, parse });
    if (i < 2) {
      await app.bridge('(t) => t.invoke("plugin:window|close")');
      await app.switchTo(main);
      while ((await app.windowHandles()).length > 1);
    }
  }
  console.log(`window start to 3,000 blocks painted: ${fmt(runs.map((r) => r.painted))}`);
  console.log(`  of which parse_import_file alone: ${fmt(runs.map((r) => r.parse))}`);

  // The last window imports: every bridge call is timed, and the log goes to "main" before closing.
  await app.execute(`const b = window.__TLW__; const invoke = b.invoke.bind(b); const log = [];
    b.invoke = async (cmd, args) => {
      if (cmd === 'plugin:window|close') { await b.emitTo('main', 'bench-import', log); }
      const start = performance.now();
      try { return await invoke(cmd, args); } finally { log.push({ cmd, start, end: performance.now() }); }
    };
    window.__clickAt = performance.now();`);
  await app.click('.import-bar .primary');
  await app.switchTo(main);
  while ((await app.windowHandles()).length > 1);
  const log = await app.waitFor('return window.__log');
  const chapterCalls = log.filter((c) => c.cmd === 'add_chapter' || c.cmd === 'update_chapter_content');
  const open = log.find((c) => c.cmd === 'open_project');
  const adds = log.filter((c) => c.cmd === 'add_chapter');
  const updates = log.filter((c) => c.cmd === 'update_chapter_content');
  const first = log[0].start;
  const last = log.filter((c) => c.cmd !== 'plugin:window|close').at(-1).end;
  console.log(`create 40 chapters, first command to last: ${(last - first).toFixed(0)} ms`);
  console.log(`  open_project: ${(open.end - open.start).toFixed(1)} ms`);
  console.log(`  repaint before each chapter: ${fmt(adds.map((a, r) => a.start - (r === 0 ? open.end : updates[r - 1].end)))}`);
  console.log(`  add_chapter: ${fmt(adds.map((c) => c.end - c.start))}`);
  console.log(`  chapter document built: ${fmt(updates.map((u, r) => u.start - adds[r].end))}`);
  console.log(`  update_chapter_content: ${fmt(updates.map((c) => c.end - c.start))}`);
  console.log(`  (${chapterCalls.length} chapter commands)`);
} finally {
  await app.close();
}
