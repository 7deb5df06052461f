// Flow chart page figures, printed, for a chart of 200 cards and 300 lines with bends, labels and
// arrows: opening it from the chart list (click to its cards and lines in the page, unchanged for
// a frame, one frame later); dragging a card (the frame interval, and the work per pointer move: the handler, the
// page's update and style and layout, forced at the end of the move's task); and the save after
// the drag (performance entry "tlw-flowchart-save": serialising plus update_flowchart_data).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const CARDS = 200;
const LINES = 300;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;

/** A grid of cards, each line joining near neighbours through one or two bends. */
function bigDiagram() {
  const sides = ['top', 'right', 'bottom', 'left'];
  const nodes = Array.from({ length: CARDS }, (_, i) => ({
    id: `n_bench${String(i).padStart(4, '0')}`,
    type: 'rect',
    position: { x: (i % 20) * 240, y: Math.floor(i / 20) * 170 },
    data: {
      label: `Beat ${i + 1}`,
      description: i % 3 === 0 ? `<p>Notes for beat <strong>${i + 1}</strong></p>` : '',
      showDescription: i % 3 === 0,
      linkType: null,
      linkId: null,
    },
  }));
  const edges = Array.from({ length: LINES }, (_, k) => {
    const a = k % CARDS;
    const b = (a + 1 + (k % 7) * 3) % CARDS;
    const pa = nodes[a].position;
    const pb = nodes[b].position;
    const mid = { x: (pa.x + pb.x) / 2 + 40, y: (pa.y + pb.y) / 2 + 60 };
    const waypoints = k % 2 ? [mid] : [mid, { x: mid.x + 50, y: mid.y - 30 }];
    const e = {
      id: `xy-edge__${nodes[a].id}${sides[k % 4]}-${nodes[b].id}${sides[(k + 2) % 4]}`,
      source: nodes[a].id,
      sourceHandle: sides[k % 4],
      target: nodes[b].id,
      targetHandle: sides[(k + 2) % 4],
      data: { waypoints, ...(k % 4 === 0 ? { label: `then ${k}`, labelPosition: 0.4 } : {}) },
    };
    if (k % 3 === 0) {
      e.markerEnd = { type: 'arrowclosed', color: '#6b6560', width: 33, height: 33 };
    }
    return e;
  });
  return { nodes, edges, viewport: { x: 40, y: 40, zoom: 0.55 } };
}

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const project = join(folder, 'charts.tlw');

const app = await startApp({ env: home.env });
try {
  await app.setSize(1500, 950);
  const made = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (t, file, data) => {
       await t.invoke('open_project', { filepath: file });
       await t.invoke('create_flowchart', { name: 'Small' });
       const big = await t.invoke('create_flowchart', { name: 'Big' });
       await t.invoke('update_flowchart_data', { id: big, data });
       await t.invoke('set_project_setting', { key: 'flowcharts_view', value: 'freeform' });
       await t.invoke('set_project_setting', { key: 'flowcharts_list_open', value: '1' });
       await t.invoke('close_project', {});
     })(window.__TLW__, arguments[0], arguments[1]).then(() => done('ok'), (e) => done(String(e)));`,
    [project, JSON.stringify(bigDiagram())],
  );
  if (made !== 'ok') {
    throw new Error(made);
  }
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/charts.tlw/flowcharts' });
  await app.find('.fc-list .fc-row', 60_000);

  // Opening: from the click on the row to all cards and lines in the page, two frames later.
  const opens = [];
  const firsts = [];
  for (let r = 0; r < 6; r++) {
    await app.execute(
      "[...document.querySelectorAll('.fc-list .fc-row')].find((r) => r.textContent.includes('Small')).querySelector('.name').click(); return true;",
    );
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 0");
    await new Promise((res) => setTimeout(res, 300));
    const [whole, first] = await app.executeAsync(
        `const done = arguments[arguments.length - 1];
         const row = [...document.querySelectorAll('.fc-list .fc-row')].find((r) => r.textContent.includes('Big'));
         const t0 = performance.now();
         row.querySelector('.name').click();
         // Done when the chart's cards and lines are in the page (all of them, or those in view
         // when the canvas draws only what is visible) and stay so for a frame.
         let last = -1;
         let first = null;
         const check = () => {
           const cards = document.querySelectorAll('.fc-card').length;
           const lines = document.querySelectorAll('.svelte-flow__edge').length;
           const count = cards * 1000 + lines;
           if (cards > 0 && first === null) {
             first = performance.now() - t0;
           }
           if (cards > 0 && lines > 0 && count === last) {
             requestAnimationFrame(() => done([performance.now() - t0, first]));
           } else {
             last = count;
             requestAnimationFrame(check);
           }
         };
         check();`,
    );
    opens.push(whole);
    firsts.push(first);
  }
  // The first open warms the page's code; the figure is for the later ones.
  console.log(`opening a chart of ${CARDS} cards and ${LINES} lines: ${fmt(opens.slice(1))} (first ${opens[0].toFixed(1)} ms)`);
  console.log(`  of which to the first cards in the page: ${fmt(firsts.slice(1))}`);
  const gets = [];
  for (let r = 0; r < 5; r++) {
    gets.push(
      await app.executeAsync(
        `const done = arguments[0]; const t0 = performance.now();
         window.__TLW__.invoke('get_flowchart', { id: 2 }).then((c) => { JSON.parse(c.data); done(performance.now() - t0); }, (e) => done(String(e)));`,
      ),
    );
  }
  console.log(`  get_flowchart and parsing its data alone: ${fmt(gets)}`);

  // Dragging a card: frame intervals and the work per move while the mouse moves it.
  await app.execute(
    `window.__frames = []; window.__work = []; window.__dragging = true;
     const frame = (t) => { window.__frames.push(t); if (window.__dragging) requestAnimationFrame(frame); };
     requestAnimationFrame(frame);
     window.addEventListener('mousemove', () => {
       const t0 = performance.now();
       setTimeout(() => { void document.body.offsetHeight; window.__work.push(performance.now() - t0); });
     }, true);
     return true;`,
  );
  await app.execute("performance.clearMeasures('tlw-flowchart-save'); return true;");
  const [x, y] = await app.execute(
    `const r = document.querySelectorAll('.fc-card')[45].getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + 8)];`,
  );
  const moves = Array.from({ length: 120 }, (_, i) => ({
    type: 'pointerMove',
    duration: 16,
    origin: 'viewport',
    x: x + Math.round(200 * Math.sin(i / 12)),
    y: y + Math.round(i * 1.5),
  }));
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
          { type: 'pointerDown', button: 0 },
          ...moves,
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
  const { frames, work } = await app.execute('window.__dragging = false; return { frames: window.__frames, work: window.__work };');
  const intervals = frames.slice(1).map((t, i) => t - frames[i]);
  console.log(`dragging a card, frame interval: ${fmt(intervals)}`);
  console.log(`dragging a card, work per pointer move (handler, update, style and layout): ${fmt(work)}`);

  // The save that follows the drag, 500 ms after its end.
  const saves = [await app.waitFor("const e = performance.getEntriesByName('tlw-flowchart-save'); return e.length ? e[0].duration : null;")];
  // More saves of the same chart, each after a nudge of the viewport with a zoom key.
  for (let r = 0; r < 5; r++) {
    await app.execute("performance.clearMeasures('tlw-flowchart-save'); return true;");
    await app.execute(`window.dispatchEvent(new KeyboardEvent('keydown', { key: '${r % 2 ? '+' : '-'}', ctrlKey: true, bubbles: true, cancelable: true })); return true;`);
    saves.push(await app.waitFor("const e = performance.getEntriesByName('tlw-flowchart-save'); return e.length ? e[0].duration : null;"));
  }
  const size = await app.bridge('(t, id) => t.invoke("get_flowchart", { id }).then((c) => c.data.length)', [2]);
  console.log(`saving (serialising plus update_flowchart_data, ${size.ok} characters): ${fmt(saves)}`);
} finally {
  await app.close();
}
