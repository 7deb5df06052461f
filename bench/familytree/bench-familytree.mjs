// Family tree view figures in the running application, printed, never asserted.
// A tree of 200 cards (10 generations of 20) and 300 lines (couples, both parent lines of a child
// of each couple, so 90 forks, and sibling lines) is opened; one card is dragged across the canvas
// in 60 steps, three times. Printed: each rebuild of the line layout during the drags (the view
// reports them when the benchmark asks) and the time between painted frames while dragging. For
// comparison, the same drags with the cards alone and with the lines drawn by the canvas's own
// straight line type.
// The machine's load average is printed too: the figures mean little on a busy machine.
import { mkdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const fmt = (xs) =>
  `median ${median(xs).toFixed(2)} ms (p90 ${pct(xs, 0.9).toFixed(2)}, worst ${Math.max(...xs).toFixed(2)}, n=${xs.length})`;

const ROWS = 10;
const COLS = 20;

function diagram(characterIds) {
  const id = (r, c) => `tn_r${r}c${c}`;
  const nodes = [];
  for (let r = 0; r < ROWS; r++) {
    for (let c = 0; c < COLS; c++) {
      nodes.push({
        id: id(r, c),
        type: 'character',
        position: { x: c * 224, y: r * 260 },
        data: { characterId: characterIds[(r * COLS + c) % characterIds.length] },
      });
    }
  }
  const edges = [];
  const line = (s, sh, t, th, kind) =>
    edges.push({ id: `te_${edges.length}`, type: 'family', source: s, sourceHandle: sh, target: t, targetHandle: th, data: { kind, label: '' } });
  for (let r = 0; r < ROWS; r++) {
    for (let k = 0; k < COLS / 2; k++) {
      line(id(r, 2 * k), 'right', id(r, 2 * k + 1), 'left', 'spouse');
    }
  }
  for (let r = 0; r + 1 < ROWS; r++) {
    for (let k = 0; k < COLS / 2; k++) {
      line(id(r, 2 * k), 'bottom', id(r + 1, 2 * k + (r % 2)), 'top', 'parent');
      line(id(r, 2 * k + 1), 'bottom', id(r + 1, 2 * k + (r % 2)), 'top', 'parent');
    }
  }
  for (let r = 0; edges.length < 300; r++) {
    for (let k = 0; k + 1 < COLS / 2 && edges.length < 300; k++) {
      line(id(r, 2 * k + 1), 'right', id(r, 2 * k + 2), 'left', 'sibling');
    }
  }
  return { nodes, edges, viewport: { x: 20, y: 20, zoom: 0.5 } };
}

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
mkdirSync(folder, { recursive: true });
mkdirSync(dirname(settingsFile), { recursive: true });
writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
const app = await startApp({ env: home.env });
const call = async (cmd, args = {}) => {
  const r = await app.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);
  if (r.err) throw new Error(`${cmd}: ${r.err}`);
  return r.ok;
};

try {
  await app.setSize(1400, 900);
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'Bench\uE007');
  await app.find('.prose-editor');
  const characters = [];
  for (let i = 0; i < 60; i++) {
    characters.push(await call('create_entity', { name: `Person ${i}`, entityType: 'character', description: '', color: null }));
  }
  const d = diagram(characters);
  const treeId = await call('create_family_tree', { name: 'Bench' });
  await call('update_family_tree_data', { id: treeId, data: JSON.stringify(d) });
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw/flowcharts' });
  await app.waitFor(`return document.querySelectorAll('.ft-card').length === ${d.nodes.length}`, 30_000);
  const forks = await app.execute("return document.querySelectorAll('.ft-band[data-child-id]').length");

  async function dragRuns(label) {
    const layout = [];
    const frames = [];
    for (let run = 0; run < 3; run++) {
      await app.execute(`
        window.__tlwFamilyLayoutTimes = [];
        window.__frames = [];
        let last = performance.now();
        window.__frameLoop = true;
        const tick = (now) => {
          window.__frames.push(now - last);
          last = now;
          if (window.__frameLoop) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);`);
      const to = run % 2 ? 'tn_r0c1' : 'tn_r4c9';
      await app.drag('.svelte-flow__node[data-id="tn_r2c5"]', `.svelte-flow__node[data-id="${to}"]`, { steps: 60 });
      const r = await app.execute(`
        window.__frameLoop = false;
        const out = { layout: window.__tlwFamilyLayoutTimes, frames: window.__frames.slice(2) };
        delete window.__tlwFamilyLayoutTimes;
        return out;`);
      layout.push(...r.layout);
      frames.push(...r.frames);
    }
    console.log(label);
    console.log(`  layout state rebuilt:        ${fmt(layout)}`);
    console.log(`  frame time while dragging:   ${fmt(frames)}`);
  }

  await dragRuns(`family tree of ${d.nodes.length} cards and ${d.edges.length} lines (${forks} child drops in forks), a card dragged in 60 steps, 3 times:`);

  // The same cards without lines: what the canvas costs by itself.
  const bare = await call('create_family_tree', { name: 'Bare' });
  await call('update_family_tree_data', { id: bare, data: JSON.stringify({ ...d, edges: [] }) });
  await call('set_project_setting', { key: 'family_trees_active_id', value: String(bare) });
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw/flowcharts' });
  await app.findByText('.fc-header .picker span', 'Bare');
  await app.waitFor(`return document.querySelectorAll('.ft-card').length === ${d.nodes.length} && !document.querySelector('.svelte-flow__edge')`, 30_000);
  await dragRuns(`the same ${d.nodes.length} cards without lines:`);

  // The same lines drawn by the canvas's own straight line type: what the canvas costs for them.
  const plain = await call('create_family_tree', { name: 'Plain' });
  const straight = d.edges.map((e) => ({ ...e, type: 'straight' }));
  await call('update_family_tree_data', { id: plain, data: JSON.stringify({ ...d, edges: straight }) });
  await call('set_project_setting', { key: 'family_trees_active_id', value: String(plain) });
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw/flowcharts' });
  await app.findByText('.fc-header .picker span', 'Plain');
  await app.waitFor(`return document.querySelectorAll('.svelte-flow__edge').length === ${d.edges.length}`, 30_000);
  await dragRuns(`the same cards and lines drawn as the canvas's plain straight lines:`);
  console.log(`load average ${loadavg().map((x) => x.toFixed(2)).join(' ')} on ${cpus().length} cores`);
} finally {
  await app.close();
}
