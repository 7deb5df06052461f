// Export and statistics figures, printed: the 60-chapter fixture manuscript (about 160,000 words)
// exported as DOCX, HTML and text through the scripted save dialog, from the menu click to the
// success toast, with the longest gap between animation frames meanwhile (the page's
// responsiveness); and the statistics page over three years of daily rows and 100,000 activity
// rows, from navigation to the canvases painted, and the redraw after a metric switch.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const fixtures = new URL('../../tests/fixtures/ydoc/out/manuscript/', import.meta.url);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const out = join(home.env.HOME, 'Exports');
mkdirSync(folder, { recursive: true });
mkdirSync(out, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const project = join(folder, 'long.tlw');

const app = await startApp({ env: home.env });
try {
  const chapters = Array.from({ length: 60 }, (_, i) => [...readFileSync(new URL(`chapter_${String(i).padStart(2, '0')}.bin`, fixtures))]);
  const made = await app.executeAsync(
    `const [path, chapters, done] = arguments;
     (async () => {
       const t = window.__TLW__;
       await t.invoke('open_project', { filepath: path });
       for (let i = 0; i < chapters.length; i++) {
         const id = await t.invoke('add_chapter', { title: 'Chapter ' + (i + 1) });
         await t.invoke('update_chapter_content', { id, content: new Uint8Array(chapters[i]) });
       }
       done('ok');
     })().catch((e) => done(String(e)));`,
    [project, chapters],
  );
  if (made !== 'ok') {
    throw new Error(made);
  }
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/long.tlw/kanban' });
  await app.find('button[title="Export manuscript"]');

  const fetches = [];
  for (let r = 0; r < 3; r++) {
    fetches.push(
      await app.executeAsync(
        `const done = arguments[0]; const t0 = performance.now();
         window.__TLW__.invoke('get_chapters', {}).then(() => done(performance.now() - t0));`,
      ),
    );
  }
  console.log(`get_chapters alone (part of every export): ${fmt(fetches)}`);

  for (const [label, file] of [['Word (.docx)', 'long.docx'], ['HTML (.html)', 'long.html'], ['Plain Text (.txt)', 'long.txt']]) {
    const times = [];
    const gaps = [];
    for (let r = 0; r < 3; r++) {
      await app.bridge('(t, path) => t.invoke("test_dialog_script", { answers: [{ path }] })', [join(out, file)]);
      await app.execute("document.querySelectorAll('.toast-item').forEach((t) => t.remove()); return true;");
      await app.click('button[title="Export manuscript"]');
      await app.findByText('.export-menu button', label);
      const result = await app.executeAsync(
        `const [label, done] = arguments;
         const el = [...document.querySelectorAll('.export-menu button')].find((b) => b.textContent.trim() === label);
         let last = performance.now(), gap = 0, running = true;
         const frame = () => { const n = performance.now(); gap = Math.max(gap, n - last); last = n; if (running) requestAnimationFrame(frame); };
         requestAnimationFrame(frame);
         const t0 = performance.now();
         el.click();
         const wait = () => {
           const t = document.querySelector('.toast-success, .toast-error');
           if (t) { running = false; done({ ms: performance.now() - t0, gap, text: t.textContent.trim() }); }
           else setTimeout(wait, 5);
         };
         wait();`,
        [label],
      );
      if (!result.text.startsWith('Exported')) {
        throw new Error(result.text);
      }
      times.push(result.ms);
      gaps.push(result.gap);
    }
    console.log(`${label}: ${fmt(times)}; longest frame gap ${fmt(gaps)}`);
  }

  // Statistics: three years of days and 100,000 saves.
  const sql = [
    'DELETE FROM daily_stats; DELETE FROM writing_activity;',
    `WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 1095)
     INSERT INTO daily_stats (date, net_words, words_typed, words_added, words_deleted, active_minutes)
     SELECT date('now', 'localtime', '-' || n || ' days'), (n * 37) % 1500 - 200, (n * 53) % 2000, 0, 0, n % 90 FROM d;`,
    `WITH RECURSIVE a(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM a WHERE n < 99999)
     INSERT INTO writing_activity (timestamp, chapter_words, manuscript_words, words_delta)
     SELECT strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-' || (n * 947) || ' seconds'), 0, 100000 + n, (n % 41) - 15 FROM a;`,
  ].join('\n');
  const r = spawnSync('sqlite3', [project, sql], { encoding: 'utf8' });
  if (r.status !== 0) {
    throw new Error(r.stderr);
  }
  const paints = [];
  const switches = [];
  for (let i = 0; i < 5; i++) {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/long.tlw/kanban' });
    await app.find('button[title="Export manuscript"]');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/long.tlw/stats' });
    // From the navigation's start in the page to the frame after the cards and canvases are in.
    const painted = await app.executeAsync(
      `const done = arguments[0];
       const wait = () => document.querySelector('.card-tlw') && document.querySelectorAll('canvas').length >= 3
         ? requestAnimationFrame(() => done(performance.now())) : setTimeout(wait, 2);
       wait();`,
    );
    paints.push(painted);
    const switched = await app.executeAsync(
      `const done = arguments[0];
       const b = [...document.querySelectorAll('.metric-group button')].find((x) => !x.classList.contains('active'));
       const t0 = performance.now();
       b.click();
       requestAnimationFrame(() => done(performance.now() - t0));`,
    );
    switches.push(switched);
  }
  console.log(`stats page painted (since the page's navigation start): ${fmt(paints)}`);
  console.log(`metric switch redrawn: ${fmt(switches)}`);
} finally {
  await app.close();
}
