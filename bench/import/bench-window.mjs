// Import window figures, printed: a DOCX of 3,000 blocks in 40 chapters, from the window's start to
// every block painted (with the moment the last block is in the document, and the parse command
// alone), then "Import 40 chapters" from the click to "Done!": opening the new project, each
// chapter, and the chapter's two commands timed alone.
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
    // Watched from inside the page: when the last block is in the document (the front end's work
    // done) and two frames later (laid out and painted); the driver's own round trips do not count.
    const [inserted, painted] = await app.executeAsync(
      `const done = arguments[0];
       const count = () => document.querySelectorAll('.preview .block').length;
       const finish = (at) => requestAnimationFrame(() => requestAnimationFrame(() => done([at, performance.now()])));
       if (count() === 3000) { finish(performance.now()); }
       else {
         const watch = new MutationObserver(() => {
           if (count() === 3000) { watch.disconnect(); finish(performance.now()); }
         });
         watch.observe(document.body, { childList: true, subtree: true });
       }`,
    );
    const parse = await app.executeAsync(
      `const [path, done] = arguments; const t0 = performance.now();
       window.__TLW__.invoke('parse_import_file', { path, method: null }).then(() => done(performance.now() - t0));`,
      [docx],
    );
    runs.push({ inserted, painted, parse });
    if (i < 2) {
      await app.bridge('(t) => t.invoke("plugin:window|close")');
      await app.switchTo(main);
      while ((await app.windowHandles()).length > 1);
    }
  }
  console.log(`window start (navigation) to 3,000 blocks painted: ${fmt(runs.map((r) => r.painted))}`);
  console.log(`  all blocks in the document: ${fmt(runs.map((r) => r.inserted))}`);
  console.log(`  parse_import_file alone (called again): ${fmt(runs.map((r) => r.parse))}`);

  // The last window imports. The page is watched from inside: each change of the progress overlay
  // (one per chapter, set before the page yields to the renderer and sends the chapter's two
  // commands) is stamped into localStorage, which outlives the window.
  await app.execute(`localStorage.removeItem('bench-import');
    const stamps = [];
    new MutationObserver(() => {
      const status = document.querySelector('.overlay .status')?.textContent ?? null;
      if (status !== null && status !== stamps.at(-1)?.[0]) {
        stamps.push([status, performance.now()]);
        localStorage.setItem('bench-import', JSON.stringify(stamps));
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });`);
  const clicked = await app.execute("document.querySelector('.import-bar .primary').click(); return performance.now();");
  await app.switchTo(main);
  while ((await app.windowHandles()).length > 1);
  const stamps = JSON.parse(await app.execute("return localStorage.getItem('bench-import')"));
  const chapters = stamps.filter(([status]) => !['', 'Creating project…', 'Done!'].includes(status));
  const done = stamps.find(([status]) => status === 'Done!');
  const start = stamps.find(([status]) => status === 'Creating project…');
  console.log(`create 40 chapters, click to "Done!": ${(done[1] - clicked).toFixed(0)} ms`);
  console.log(`  folder, file name and open_project (to the first chapter): ${(chapters[0][1] - start[1]).toFixed(0)} ms`);
  const per = chapters.map(([, t], r) => (r + 1 < chapters.length ? chapters[r + 1][1] : done[1]) - t);
  console.log(`  one chapter (add_chapter, document built, update_chapter_content, a repaint now and then): ${fmt(per)}`);

  // The two commands alone, again from the main window on the new project (still open), with the
  // bytes of each imported chapter.
  const times = await app.executeAsync(`const done = arguments[0]; const t = window.__TLW__;
    (async () => {
      const contents = (await t.invoke('get_chapters')).map((c) => Uint8Array.from(c.content));
      const add = [], update = [];
      for (let i = 0; i < contents.length; i++) {
        let t0 = performance.now(); const id = await t.invoke('add_chapter', { title: 'Again ' + i }); add.push(performance.now() - t0);
        t0 = performance.now(); await t.invoke('update_chapter_content', { id, content: contents[i] }); update.push(performance.now() - t0);
      }
      done({ add, update, bytes: Math.round(contents.reduce((n, c) => n + c.length, 0) / contents.length) });
    })();`);
  console.log(`  add_chapter alone: ${fmt(times.add)}`);
  console.log(`  update_chapter_content alone (${times.bytes} bytes on average): ${fmt(times.update)}`);
} finally {
  await app.close();
}
