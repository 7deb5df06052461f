// Palette screen figures, printed: from a keystroke in the palettes page's search field to its
// results painted, with the built-in palette alone and with a user palette of 2,000 groups and
// 100,000 words added; and in the manager, a click on that palette's chip to its 2,000 group rows
// painted, then a click on its 1,000-word group to the words painted (long lists paint their first
// rows and grow as they are scrolled, so "painted" is the frame after the rows appear). The large palette is written
// into palettes.db with sqlite3 between two starts of the application.
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const db = join(dataDir, 'palettes.db');

const QUERIES = ['f', 'fe', 'fea', 'fear', 'sick', 'ache', 'qzxv'];
const VOCAB = `ache fear dread shiver longing sick pale heat cold breath whisper tremble pulse ember
  hollow quiet restless bright bitter sweet sharp heavy light drift storm hush linger falter glance`
  .split(/\s+/)
  .filter(Boolean);

/** A user palette of 2,000 groups and 100,000 words; its first group holds 1,000 in 4 sections. */
function writeLargePalette() {
  const id = (key) => `(SELECT v FROM ids WHERE k = '${key}')`;
  const keep = (key) => `INSERT OR REPLACE INTO ids VALUES ('${key}', last_insert_rowid());`;
  const lines = [
    'CREATE TEMP TABLE ids (k TEXT PRIMARY KEY, v INTEGER);',
    'BEGIN;',
    "INSERT INTO palettes (name, sort_order) VALUES ('Large', 10);",
    keep('p'),
  ];
  const word = (g, i) => `${VOCAB[(g * 7 + i) % VOCAB.length]} ${VOCAB[(g + i * 3) % VOCAB.length]} ${g}-${i}`;
  let entries = 0;
  for (let g = 0; g < 2000; g++) {
    const name = `Group ${String(g).padStart(4, '0')} ${VOCAB[g % VOCAB.length]}`;
    lines.push(`INSERT INTO word_groups (palette_id, name, sort_order) VALUES (${id('p')}, '${name}', ${g});`, keep('g'));
    const sections = g === 0 ? 4 : 0;
    for (let s = 0; s < sections; s++) {
      lines.push(`INSERT INTO word_sections (group_id, name, sort_order) VALUES (${id('g')}, 'Section ${s}', ${s});`, keep(`s${s}`));
    }
    const count = g === 0 ? 1000 : g <= 1000 ? 50 : 49;
    for (let i = 0; i < count; i++, entries++) {
      const section = sections ? id(`s${i % sections}`) : 'NULL';
      lines.push(
        `INSERT INTO word_entries (group_id, section_id, word, sort_order) VALUES (${id('g')}, ${section}, '${word(g, i)}', ${i});`,
      );
    }
  }
  lines.push('COMMIT;');
  const r = spawnSync('sqlite3', [db], { input: lines.join('\n'), encoding: 'utf8', maxBuffer: 1 << 28 });
  if (r.status !== 0) {
    throw new Error(r.stderr);
  }
  return entries;
}

async function openPalettesPage(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw/palettes' });
  await app.waitFor("return document.querySelector('.palettes-page .search-box input')", 30_000);
}

/** Keystroke to results painted, for each query, from the cleared field; `rounds` times each. */
async function searchTimes(app, rounds) {
  const times = [];
  const byQuery = new Map(QUERIES.map((q) => [q, []]));
  for (let r = 0; r < rounds; r++) {
    for (const query of QUERIES) {
      const ms = await app.executeAsync(
        `const [query, done] = arguments;
         const input = document.querySelector('.search-box input');
         const body = document.querySelector('.browser-body');
         input.value = '';
         input.dispatchEvent(new Event('input', { bubbles: true }));
         requestAnimationFrame(() => requestAnimationFrame(() => {
           const observer = new MutationObserver(() => {
             observer.disconnect();
             requestAnimationFrame(() => done(performance.now() - t0));
           });
           observer.observe(body, { childList: true, subtree: true, characterData: true });
           input.value = query;
           const t0 = performance.now();
           input.dispatchEvent(new Event('input', { bubbles: true }));
         }));`,
        [query],
      );
      times.push(ms);
      byQuery.get(query).push(ms);
    }
  }
  console.log(`  by query: ${QUERIES.map((q) => `"${q}" ${median(byQuery.get(q)).toFixed(0)} ms`).join(', ')}`);
  return times;
}

let app = await startApp({ env: home.env });
try {
  const made = await app.bridge("(t, f) => t.invoke('open_project', { filepath: f })", [join(folder, 'bench.tlw')]);
  if (made.err) {
    throw new Error(made.err);
  }
  await openPalettesPage(app);
  console.log(`palettes page, built-in palette only, keystroke to results painted: ${fmt(await searchTimes(app, 5))}`);
} finally {
  await app.close();
}

const entries = writeLargePalette();
console.log(`large palette written: 2000 groups, ${entries} words`);

app = await startApp({ env: home.env });
try {
  await app.bridge("(t, f) => t.invoke('open_project', { filepath: f })", [join(folder, 'bench.tlw')]);
  await openPalettesPage(app);
  console.log(`palettes page, with the large palette, keystroke to results painted: ${fmt(await searchTimes(app, 5))}`);

  const selects = [];
  const groups = [];
  for (let r = 0; r < 5; r++) {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.waitFor("return document.querySelector('.home-sidebar')", 30_000);
    await app.execute("[...document.querySelectorAll('.home-sidebar button')].find((b) => b.textContent.includes('Word Palettes')).click();");
    await app.waitFor("return document.querySelectorAll('.chip').length >= 2", 30_000);
    const pair = await app.executeAsync(
      `const done = arguments[0];
       const chip = [...document.querySelectorAll('.chip')].find((c) => c.querySelector('.chip-name .name').textContent === 'Large');
       let t0 = performance.now();
       chip.querySelector('.chip-name').click();
       const rows = () => {
         if (!document.querySelector('.group-row')?.textContent.includes('Group 0000')) return requestAnimationFrame(rows);
         // The frame after the rows appeared: they have been laid out and painted.
         requestAnimationFrame(() => {
           const select = performance.now() - t0;
           t0 = performance.now();
           document.querySelector('.group-row').click();
           const words = () => {
             if (!document.querySelector('.group-editor .group-name')?.textContent.includes('Group 0000')) return requestAnimationFrame(words);
             requestAnimationFrame(() => done([select, performance.now() - t0]));
           };
           requestAnimationFrame(words);
         });
       };
       requestAnimationFrame(rows);`,
    );
    selects.push(pair[0]);
    groups.push(pair[1]);
  }
  // What one trivial change costs from the script to the frame after it, on this machine at this load.
  const trivial = [];
  for (let r = 0; r < 10; r++) {
    trivial.push(
      await app.executeAsync(
        `const done = arguments[0]; const t0 = performance.now();
         document.querySelector('h1').style.opacity = ${r % 2 ? 1 : 0.99};
         requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));`,
      ),
    );
  }
  console.log(`baseline, a trivial change to the frame after it: ${fmt(trivial)}`);
  console.log(`manager, click on a 2,000-group palette to its rows painted: ${fmt(selects)}`);
  console.log(`manager, click on a 1,000-word group to its words painted: ${fmt(groups)}`);
} finally {
  await app.close();
}
