// Planning page figures, printed: the kanban entities board of a project with 500 entities and
// 2,000 free notes (its commands, one entity's notes after another, then laying out and painting
// the board), and the time flow page of a book of 60 chapters with about 200 sections (its two
// commands, then painting the cards). The pages measure both parts themselves (performance
// entries "tlw-kanban-load", "tlw-kanban-paint", "tlw-timeflow-load", "tlw-timeflow-paint").
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '../../tests/fixtures/ydoc/out');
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
  // In batches, each well within the driver's script time limit.
  const run = async (script, args) => {
    const made = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async (t, ...a) => { ${script} })(window.__TLW__, ...Array.from(arguments).slice(0, -1))
         .then(() => done('ok'), (e) => done(String(e)));`,
      args,
    );
    if (made !== 'ok') {
      throw new Error(made);
    }
  };
  await run(
    `await t.invoke('open_project', { filepath: a[0] });
     for (let i = 2; i <= 60; i++) await t.invoke('add_chapter', { title: 'Chapter ' + i });`,
    [project],
  );
  for (let from = 1; from <= 500; from += 25) {
    await run(
      `for (let e = a[0]; e < a[0] + 25; e++) {
         const id = await t.invoke('create_entity', { name: 'Entity ' + e, entityType: 'character', description: '', color: '#2d6a5e' });
         for (let n = 1; n <= 4; n++) {
           await t.invoke('add_entity_free_note', { entityId: id, title: '', text: 'Note ' + n + ' of entity ' + e + ': a line or two of what the author knows.' });
         }
       }`,
      [from],
    );
  }
  await run(`await t.invoke('close_project', {});`, []);
  // Chapters of three and of four sections, about 200 in all.
  const sql = `UPDATE chapters SET content = readfile('${fixtures}/sections_basic.bin') WHERE id % 3 != 0;
     UPDATE chapters SET content = readfile('${fixtures}/sections_two_jumps_marker_between.bin') WHERE id % 3 = 0;`;
  const w = spawnSync('sqlite3', [project, sql], { encoding: 'utf8' });
  if (w.status !== 0) {
    throw new Error(w.stderr);
  }

  // A yardstick for the machine the figures come from: 2,000 plain divs built and painted.
  await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
  await app.find('.home-shell');
  const plain = [];
  for (let r = 0; r < 5; r++) {
    plain.push(
      await app.executeAsync(`const done = arguments[0]; const t0 = performance.now();
        const d = document.createElement('div');
        for (let i = 0; i < 2000; i++) { const c = document.createElement('div'); c.textContent = 'card ' + i; d.appendChild(c); }
        document.body.appendChild(d);
        requestAnimationFrame(() => requestAnimationFrame(() => { done(performance.now() - t0); d.remove(); }));`),
    );
  }
  console.log(`yardstick, 2,000 plain divs built and painted: ${fmt(plain)}`);

  const go = (path) => app.call('POST', '/url', { url: `tlw-app://localhost/project/big.tlw${path}` });
  const entry = (name) =>
    app.waitFor(`const e = performance.getEntriesByName('${name}'); return e.length ? e[e.length - 1].duration : null;`, 60_000);

  const loads = [];
  const paints = [];
  const mounted = [];
  for (let r = 0; r < 5; r++) {
    await go('/kanban?focusEntity=1');
    const load = await entry('tlw-kanban-load');
    const paint = await entry('tlw-kanban-paint');
    // The columns out of view mount a batch per frame after the first paint.
    const all = await app.waitFor(
      `if (document.querySelectorAll('.kb-column').length < 500) return null;
       const e = performance.getEntriesByName('tlw-kanban-load'); return performance.now() - e[e.length - 1].startTime;`,
      60_000,
    );
    const cards = await app.execute("return document.querySelectorAll('.kb-card').length");
    if (cards !== 2000) {
      throw new Error(`entities board shows ${cards} cards`);
    }
    loads.push(load);
    paints.push(paint);
    mounted.push(all);
  }
  console.log(`kanban entities board, 500 entities, 2,000 notes, commands: ${fmt(loads)}`);
  console.log(`kanban entities board, 500 entities, 2,000 notes, layout and paint: ${fmt(paints)}`);
  console.log(`kanban entities board, commands, layout and paint: ${fmt(loads.map((l, i) => l + paints[i]))}`);
  console.log(`kanban entities board, from the load to all 500 columns mounted: ${fmt(mounted)}`);

  const tfLoads = [];
  const tfPaints = [];
  let sections = 0;
  for (let r = 0; r < 5; r++) {
    await go('/');
    await app.find('.chapters-sidebar');
    await go('/timeflow');
    tfLoads.push(await entry('tlw-timeflow-load'));
    tfPaints.push(await entry('tlw-timeflow-paint'));
    sections = await app.execute("return document.querySelectorAll('.tf-card').length");
  }
  console.log(`time flow, 60 chapters, ${sections} sections, commands: ${fmt(tfLoads)}`);
  console.log(`time flow, 60 chapters, ${sections} sections, paint: ${fmt(tfPaints)}`);
  console.log(`time flow, total: ${fmt(tfLoads.map((l, i) => l + tfPaints[i]))}`);
} finally {
  await app.close();
}
