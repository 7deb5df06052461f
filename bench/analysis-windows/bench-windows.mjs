// Analysis window figures, printed, on the Emma corpus project compared with a seed book:
// - the largest canvas the web view still draws into (a canvas past it comes out blank);
// - per window, the time from the page's start to its charts on screen, and the time of a full
//   redraw from data already in hand (what the window does once its analysis has answered: the
//   series, the geometry and every canvas), with every canvas checked for drawn pixels;
// - the handling of one pointer move over the pacing and readability charts (hit test, hover
//   marks, the page's update and layout), over many positions.
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const emma = process.env.TLW_EMMA || '/tmp/tlw-corpus-bench/emma.tlw';
if (!existsSync(emma)) {
  console.error(`no Emma corpus project at ${emma}: run a corpus benchmark first, or set TLW_EMMA`);
  process.exit(1);
}
const shots = process.env.TLW_BENCH_SHOTS || '';
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (p95 ${p95(xs).toFixed(1)}, min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const project = join(folder, 'emma.tlw');
copyFileSync(emma, project);

// Every canvas of the page has a pixel that is not the chart background: [canvases, blank ones].
const BLANK_CHECK = `
  const canvases = [...document.querySelectorAll(arguments[0])];
  let blank = 0;
  for (const c of canvases) {
    const ctx = c.getContext('2d');
    const d = ctx.getImageData(0, 0, c.width, c.height).data;
    let drawn = false;
    for (let i = 0; i < d.length; i += 4 * 97) {
      if (d[i + 3] !== 0 && (d[i] !== 0xfa || d[i + 1] !== 0xf8 || d[i + 2] !== 0xf5)) { drawn = true; break; }
    }
    if (!drawn) blank++;
  }
  return [canvases.length, blank];`;

const app = await startApp({ env: home.env });
try {
  await app.setSize(1200, 800);
  const inv = async (cmd, args = {}) => {
    const r = await app.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);
    if (r.err) throw new Error(`${cmd}: ${r.err}`);
    return r.ok;
  };
  await inv('open_project', { filepath: project });
  await inv('set_project_setting', { key: 'comparative_book_id', value: '1' });

  // The widest canvas (device pixels, 470 high) whose far right pixel still takes a drawing.
  const limit = await app.execute(`
    const works = (w) => { const c = document.createElement('canvas'); c.width = w; c.height = 470;
      const x = c.getContext('2d'); if (!x) return false; x.fillStyle = '#ff0000'; x.fillRect(w - 2, 468, 2, 2);
      const ok = x.getImageData(w - 1, 469, 1, 1).data[0] === 255; c.width = 1; return ok; };
    let lo = 1024, hi = 1 << 20;
    if (works(hi)) return hi;
    while (hi - lo > 1) { const mid = (lo + hi) >> 1; if (works(mid)) lo = mid; else hi = mid; }
    return lo;`);
  console.log(`widest canvas drawn (470 px high): ${limit} device px`);

  const entities = (await inv('get_entities')).slice(0, 20).map((e) => e.id);
  // The analyses alone, through the bridge, for the share of the load time that is the window's own.
  for (const [cmd, args] of [
    ['chapter_analysis', {}],
    ['pacing_analysis', {}],
    ['paragraph_length_analysis', {}],
    ['readability_analysis', {}],
    ['generate_heatmap', { entityIds: entities }],
  ]) {
    const times = await app.executeAsync(
      `const [cmd, args, done] = arguments;
       (async () => { const out = [];
         for (let i = 0; i < 3; i++) { const t0 = performance.now(); await window.__TLW__.invoke(cmd, args); out.push(performance.now() - t0); }
         done(out); })();`,
      [cmd, args],
    );
    console.log(`${cmd} through the bridge: ${fmt(times)}`);
  }
  const WINDOWS = [
    ['chapters', '/chapters', '.chapters-window .chart-canvas canvas', "document.querySelector('input.wpm').value = '251'; document.querySelector('input.wpm').dispatchEvent(new Event('input', { bubbles: true }));"],
    ['pacing', '/pacing', '.pacing-window .chart-canvas canvas', "const s = document.querySelector('input.smoothing'); s.value = s.value === '15' ? '16' : '15'; s.dispatchEvent(new Event('input', { bubbles: true }));"],
    ['paragraphs', '/paragraphs', null, "document.querySelector('.aw-compare input').click();"],
    ['readability', '/readability', '.readability-window canvas:not(.overlay)', "const s = document.querySelector('input.smoothing'); s.value = s.value === '5' ? '6' : '5'; s.dispatchEvent(new Event('input', { bubbles: true }));"],
    ['heatmap', `/heatmap?entities=${entities.join(',')}`, '.heatmap-window .chart-canvas canvas', "[...document.querySelectorAll('.heatmap-window .tab')].find((t) => !t.classList.contains('active')).click();"],
  ];
  for (const [name, route, canvases, redraw] of WINDOWS) {
    const loads = [];
    const redraws = [];
    for (let run = 0; run < 3; run++) {
      await app.call('POST', '/url', { url: `tlw-app://localhost${route}` });
      // From navigation start to the charts in place (the check runs every 2 ms).
      const ms = await app.executeAsync(`
        const done = arguments[0];
        const ready = () => !document.querySelector('.aw-message') && document.querySelector('.aw-body')?.children.length
          && (${JSON.stringify(canvases)} === null || document.querySelector(${JSON.stringify(canvases ?? 'x')}));
        const check = () => ready() ? requestAnimationFrame(() => done(performance.now())) : setTimeout(check, 2);
        check();`);
      loads.push(ms);
      for (let i = 0; i < 5; i++) {
        redraws.push(
          await app.executeAsync(`
            const done = arguments[0];
            const t0 = performance.now();
            ${redraw}
            requestAnimationFrame(() => { document.body.offsetHeight; done(performance.now() - t0); });`),
        );
      }
    }
    console.log(`${name}: page start to charts on screen ${fmt(loads)}`);
    console.log(`${name}: full redraw from the data in hand ${fmt(redraws)}`);
    if (canvases) {
      const [count, blank] = await app.execute(BLANK_CHECK, [canvases]);
      console.log(`${name}: ${count} canvases, ${blank} blank`);
    }
    if (name === 'pacing') {
      const info = await app.execute("return [parseFloat(document.querySelector('.chart-canvas').style.width), document.querySelectorAll('.chart-canvas canvas').length, devicePixelRatio]");
      console.log(`pacing: chart ${info[0]} px wide in ${info[1]} tiles at pixel ratio ${info[2]}`);
    }
    if (name === 'readability') {
      console.log(`readability: ${await app.execute("return document.querySelectorAll('.sentence-chart').length")} sentence charts`);
    }
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.screenshot(join(shots, `bench-${name}.png`));
    }

    const pointer = { pacing: '.pacing-window .chart-canvas', readability: '.readability-window canvas.overlay' }[name];
    if (pointer) {
      const moves = await app.executeAsync(`
        const done = arguments[0];
        (async () => {
          const el = document.querySelector(${JSON.stringify(pointer)});
          el.scrollIntoView({ block: 'center' });
          const r = el.getBoundingClientRect();
          const out = [];
          for (let i = 0; i < 200; i++) {
            const x = r.left + ((i * 37) % Math.min(r.width, 1100));
            const y = r.top + 30 + ((i * 53) % 380) * (r.height - 40) / 380;
            const t0 = performance.now();
            el.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
            await Promise.resolve();
            await Promise.resolve();
            document.body.offsetHeight;
            out.push(performance.now() - t0);
          }
          done(out);
        })();`);
      console.log(`${name}: one pointer move ${fmt(moves)}`);
    }
  }
} finally {
  await app.close();
}
