// Analyse window figures, printed: the window on the Emma corpus project from its load to status
// done (five runs), each of its steps timed through the bridge as the window sends them, and
// `get_library_book` of the largest seed book through the bridge.
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const emma = process.env.TLW_EMMA || '/tmp/tlw-corpus-bench/emma.tlw';
if (!existsSync(emma)) {
  console.error(`no Emma corpus project at ${emma}: run a corpus benchmark first, or set TLW_EMMA`);
  process.exit(1);
}
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const project = join(folder, 'emma.tlw');
copyFileSync(emma, project);

const STEPS = [
  ['open_project', { filepath: project }],
  ['get_all_chapter_word_counts', {}],
  ['chapter_analysis', {}],
  ['pacing_analysis', {}],
  ['readability_analysis', {}],
  ['paragraph_length_analysis', {}],
  ['adverb_analysis', {}],
  ['weak_word_analysis', {}],
  ['word_frequency', { minLength: 1, minCount: 5, windowSize: null }],
  ['close_project', {}],
];

const app = await startApp({ env: home.env });
try {
  const url = `tlw-app://localhost/analyse?filepath=${encodeURIComponent(project)}&target=user`;
  const windowRuns = [];
  const boot = [];
  for (let i = 0; i < 5; i++) {
    await app.call('POST', '/url', { url });
    // Milliseconds from the page's navigation start to the seven raw blocks on screen.
    // (A page replaced while the script waits is asked again.)
    let ms = null;
    for (let tries = 0; ms === null && tries < 20; tries++) {
      ms = await app
        .executeAsync(
          `const done = arguments[0];
           const check = () => location.pathname !== '/analyse' ? setTimeout(check, 2)
             : document.querySelectorAll('details.raw').length === 7 || document.querySelector('.run-error')
             ? done(document.querySelector('.run-error') ? -1 : performance.now()) : setTimeout(check, 2);
           check();`,
        )
        .catch(() => null);
    }
    if (ms < 0) throw new Error('the analyse window ended in error');
    windowRuns.push(ms);
    boot.push(await app.execute("return performance.getEntriesByType('navigation')[0]?.loadEventEnd ?? 0"));
  }
  console.log(`analyse window, load to done: ${fmt(windowRuns)}`);
  console.log(`  of which the page's own load (load event): ${fmt(boot)}`);

  const steps = await app.executeAsync(
    `const [steps, done] = arguments;
     (async () => {
       const out = {};
       for (let run = 0; run < 5; run++) {
         for (const [cmd, args] of steps) {
           const t0 = performance.now();
           await window.__TLW__.invoke(cmd, args);
           (out[cmd] ??= []).push(performance.now() - t0);
         }
       }
       done(out);
     })().catch((e) => done(String(e)));`,
    [STEPS],
  );
  if (typeof steps === 'string') throw new Error(steps);
  for (const [cmd] of STEPS) console.log(`  ${cmd}: ${fmt(steps[cmd])}`);

  const book = await app.executeAsync(
    `const done = arguments[0];
     (async () => {
       const t = window.__TLW__;
       const books = (await t.invoke('list_library_books', {})).filter((b) => b.origin === 'bundled');
       const largest = books.reduce((a, b) => (b.wordCount > a.wordCount ? b : a));
       const times = [];
       let size = 0;
       for (let i = 0; i < 20; i++) {
         const t0 = performance.now();
         const d = await t.invoke('get_library_book', { id: largest.id });
         times.push(performance.now() - t0);
         size = d.analysesJson.length;
       }
       done({ title: largest.title, words: largest.wordCount, size, times });
     })().catch((e) => done(String(e)));`,
  );
  if (typeof book === 'string') throw new Error(book);
  console.log(
    `get_library_book of ${book.title} (${book.words} words, ${(book.size / 1e6).toFixed(2)} MB of analyses): ${fmt(book.times)}`,
  );
} finally {
  await app.close();
}
