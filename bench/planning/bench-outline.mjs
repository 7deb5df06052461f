// Outline page figures, printed: the 60-chapter fixture manuscript (about 150,000 words), from the
// page's start to its cards painted (performance entry "tlw-outline-paint", taken two frames after
// the five load commands answer), with 20 entities for the mention lists.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const manuscript = join(dirname(fileURLToPath(import.meta.url)), '../../tests/fixtures/ydoc/out/manuscript');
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
const project = join(folder, 'big.tlw');

const app = await startApp({ env: home.env });
try {
  await app.setSize(1500, 950);
  const made = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (t, file) => {
       await t.invoke('open_project', { filepath: file });
       for (let i = 1; i <= 60; i++) await t.invoke('add_chapter', { title: 'Chapter ' + i });
       const names = ['Mara', 'harbour', 'rain', 'morning', 'wall'];
       for (let e = 0; e < 20; e++) {
         await t.invoke('create_entity', { name: names[e % 5] + (e < 5 ? '' : ' ' + e), entityType: ['character', 'place', 'thing', 'other'][e % 4], description: '', color: '#2d6a5e' });
       }
       await t.invoke('close_project', {});
     })(window.__TLW__, arguments[0]).then(() => done('ok'), (e) => done(String(e)));`,
    [project],
  );
  if (made !== 'ok') {
    throw new Error(made);
  }
  const sql = Array.from({ length: 60 }, (_, i) =>
    `UPDATE chapters SET content = readfile('${manuscript}/chapter_${String(i).padStart(2, '0')}.bin'), word_count_target = 2500 WHERE id = ${i + 1};`,
  ).join('\n');
  const w = spawnSync('sqlite3', [project, sql], { encoding: 'utf8' });
  if (w.status !== 0) {
    throw new Error(w.stderr);
  }

  const go = (path) => app.call('POST', '/url', { url: `tlw-app://localhost/project/big.tlw${path}` });
  await go('/');
  await app.find('.chapters-sidebar', 60_000);
  const paints = [];
  let cards = 0;
  for (let r = 0; r < 5; r++) {
    await app.execute("performance.clearMeasures('tlw-outline-paint')");
    if (r > 0) {
      await app.clickText('a, button', 'Editor');
    }
    await app.find('.chapters-sidebar', 60_000);
    // Through the chapter list's link, as the author opens it, with the project already open.
    await app.click('[title="Open chapter outline"]');
    paints.push(
      await app.waitFor(
        "const e = performance.getEntriesByName('tlw-outline-paint'); return e.length ? e[e.length - 1].duration : null;",
        60_000,
      ),
    );
    cards = await app.execute("return document.querySelectorAll('.outline-card').length");
  }
  // Each load command alone, in the order the page sends them together.
  for (const cmd of ['get_chapters', 'get_chapters_meta', 'get_all_chapter_word_counts', 'get_entities', 'scan_all_chapters']) {
    const times = [];
    for (let r = 0; r < 3; r++) {
      times.push(
        await app.executeAsync(
          `const done = arguments[1]; const t0 = performance.now();
           window.__TLW__.invoke(arguments[0], {}).then(() => done(performance.now() - t0), (e) => done(String(e)));`,
          [cmd],
        ),
      );
    }
    console.log(`  ${cmd}: ${fmt(times)}`);
  }
  console.log(`outline, ${cards} chapters, page start to cards painted: ${fmt(paints)}`);
} finally {
  await app.close();
}
