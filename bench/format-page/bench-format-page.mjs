// Formatting page figures on the shared 300-page book (or a corpus novel, see run.sh), printed:
// - opening the page in a freshly started window, each run: from the page's start to the compile
//   sent, to its answer and to the first page image drawn, beside the back end's own total; the
//   page's own cost is what the first page takes beyond the compile as the page waited for it;
// - a settings change (an arrow key in "Top margin") to the visible pages redrawn: from the category
//   write answered to the frame after every page in view shows its new image, beside the compile's
//   own time (compile_preview sent to answered);
// - five edits 400 ms apart: how many compiles ran, how many were ever in flight at once, and the
//   time from the last edit's write to the page idle (no compile, the pages in view redrawn);
// - the page images requested while scrolling: at each stop, how far the requests reach past the
//   pages in view, and how many are requested during a continuous scroll;
// - the web process's resident memory before and after every page has been shown, and once the
//   view is back at the first pages (which must be drawn again).
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const book = process.env.TLW_FORMAT_BOOK;
if (!book) {
  throw new Error('TLW_FORMAT_BOOK must name the 300-page book (run.sh builds it)');
}
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const RUNS = Number(process.env.TLW_BENCH_RUNS ?? 3);
// TLW_BENCH_PARTS: "open" (the page opened in a fresh window), "pages" (scrolling and memory),
// "edits" (redraw and bursts), any of them (default: all three).
const parts = new Set((process.env.TLW_BENCH_PARTS ?? 'open,pages,edits').split(','));

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
copyFileSync(book, join(folder, 'book.tlw'));

/** Resident and proportional memory of this run's web processes (found by their HOME), in MB. */
function webProcessMemory() {
  const out = [];
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) {
        continue;
      }
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home.env.HOME}`)) {
        continue;
      }
      const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      const pss = Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
      out.push({ pid, rss: rss / 1024, pss: pss / 1024 });
    } catch {
      // The process ended or is not ours to read.
    }
  }
  return out;
}

// Page-side helpers, installed once the page is open (later moves stay inside the page): the command channel is watched
// for compiles and category writes, and every page image put into the document is recorded.
const INSTALL = `
  const h = window.webkit.messageHandlers.tlw;
  if (!window.__bench) {
    const b = (window.__bench = { sent: [], inFlight: 0, maxInFlight: 0, writes: [], compiles: [], images: [] });
    const original = h.postMessage;
    h.postMessage = function (m) {
      const p = original.call(this, m);
      const t = performance.now();
      if (m.c === 'compile_preview') {
        const c = { sent: t, answered: 0 };
        b.compiles.push(c);
        b.inFlight += 1;
        b.maxInFlight = Math.max(b.maxInFlight, b.inFlight);
        const end = () => { c.answered = performance.now(); b.inFlight -= 1; };
        p.then(end, end);
      } else if (m.c === 'update_profile_category' || m.c === 'update_format_profile') {
        const w = { sent: t, answered: 0 };
        b.writes.push(w);
        const end = () => { w.answered = performance.now(); };
        p.then(end, end);
      }
      return p;
    };
    b.area = () => document.querySelector('.preview-area');
    b.version = (img) => Number(/[?]v=(\\d+)/.exec(img.getAttribute('src'))[1]);
    // Page indices whose frames meet the view (margin 0) or the view widened by 'margin' pixels.
    b.inView = (margin = 0) => {
      const r = b.area().getBoundingClientRect();
      return [...document.querySelectorAll('[data-page-index]')]
        .filter((f) => { const q = f.getBoundingClientRect(); return q.bottom > r.top - margin && q.top < r.bottom + margin; })
        .map((f) => Number(f.dataset.pageIndex));
    };
    // True when every page in view shows a loaded image of at least version 'v'.
    b.drawn = (v) => b.inView().every((i) => {
      const img = document.querySelector('#preview-page-' + i + ' img');
      return img && img.complete && img.naturalWidth > 0 && b.version(img) >= v;
    });
    b.shownVersion = () => Math.max(0, ...[...document.querySelectorAll('.frame img')].map(b.version));
    new MutationObserver((list) => {
      for (const m of list) {
        for (const n of m.addedNodes) {
          const imgs = n.nodeName === 'IMG' ? [n] : n.querySelectorAll ? [...n.querySelectorAll('img')] : [];
          for (const img of imgs) {
            const f = img.closest('[data-page-index]');
            if (f) b.images.push({ index: Number(f.dataset.pageIndex), t: performance.now() });
          }
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  }
  return true;`;

// Opens the formatting page in a window started afresh (a cold engine), once per run, and times
// its road to the first page on screen from the page's own marks.
if (parts.has('open')) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const fresh = await startApp({ env: home.env });
    try {
      await fresh.setSize(1600, 1000);
      await fresh.call('POST', '/url', { url: 'tlw-app://localhost/project/book.tlw/format' });
      const r = await fresh.waitFor(
        `const at = (name) => performance.getEntriesByName(name).map((e) => e.startTime);
         const answered = at('tlw-format-compile-answered')[0];
         if (answered === undefined) return null;
         const drawn = at('tlw-format-page-drawn').find((t) => t >= answered);
         if (drawn === undefined) return null;
         const total = Math.round(performance.getEntriesByName('tlw-format-compile-answered')[0].detail ?? NaN);
         return { sent: at('tlw-format-compile-sent')[0], answered, drawn, total };`,
        300_000,
      );
      runs.push(r);
      console.log(
        `open run ${i + 1}: compile sent ${r.sent.toFixed(0)} ms after the page started, answered ${r.answered.toFixed(0)}, ` +
          `first page drawn ${r.drawn.toFixed(0)}; compile as the page waited ${(r.answered - r.sent).toFixed(0)} ms ` +
          `(back end total ${r.total} ms); page's own cost ${(r.drawn - (r.answered - r.sent)).toFixed(0)} ms ` +
          `(${r.sent.toFixed(0)} before the compile, ${(r.drawn - r.answered).toFixed(0)} after its answer)`,
      );
    } finally {
      await fresh.close();
    }
  }
  console.log(`Opening the page, first page drawn:  ${fmt(runs.map((r) => r.drawn))}`);
  console.log(`  compile as the page waited for it:  ${fmt(runs.map((r) => r.answered - r.sent))}`);
  console.log(`  the page's own cost beyond it:      ${fmt(runs.map((r) => r.drawn - (r.answered - r.sent)))}`);
  console.log(`    before the compile was sent:      ${fmt(runs.map((r) => r.sent))}`);
  console.log(`    after its answer:                 ${fmt(runs.map((r) => r.drawn - r.answered))}`);
}

const app = await startApp({ env: home.env });

// Runs a script that finishes later without holding a driver call open (a compile of the whole
// book takes seconds): the script's 'done' stores its answer in the page, which is polled.
async function inPage(body, args = []) {
  await app.execute(
    `const args = [...arguments];
     window.__bench.result = undefined;
     const done = (v) => { window.__bench.result = v === undefined ? null : v; };
     (function () { ${body} }).apply(null, [...args, done]);
     return true;`,
    args,
  );
  for (;;) {
    await pause(200);
    const r = await app.execute('return window.__bench.result');
    if (r !== undefined && r !== null) {
      return r;
    }
  }
}

try {
  await app.setSize(1600, 1000);
  // A compile of the whole book takes seconds; the scripts that wait for several run long.
  await app.call('POST', '/timeouts', { script: 600_000 });
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/book.tlw/format' });
  const t0 = Date.now();
  await app.waitFor(`return document.querySelector('.frame img') && !document.querySelector('.preview-area .busy')`, 180_000);
  const pages = await app.execute(`return document.querySelectorAll('[data-page-index]').length`);
  console.log(`Book: ${pages} pages; first pages shown ${Date.now() - t0} ms after opening the page.`);
  console.log(`Timing bar: ${await app.execute(`return [...document.querySelectorAll('.timing-bar span')].map((s) => s.textContent.trim()).join(' ')`)}`);
  await app.execute(INSTALL);
  await pause(500);
  const memoryAtStart = webProcessMemory();

  if (parts.has('pages')) {
    // Page image requests while scrolling.
    await app.execute(`document.activeElement?.blur(); window.__bench.area().scrollTop = 0; return true;`);
    await pause(800);
    const scrollStop = (index) =>
      app.executeAsync(
        `const [index, done] = arguments;
         const b = window.__bench;
         const from = b.images.length;
         document.getElementById('preview-page-' + index).scrollIntoView({ block: 'center' });
         setTimeout(() => {
           const view = b.inView(0);
           const widened = b.inView(200);
           const asked = b.images.slice(from).map((x) => x.index);
           const beyond = (range) => Math.max(0, ...asked.map((i) => Math.max(Math.min(...range) - i, i - Math.max(...range))));
           done({ view: [Math.min(...view), Math.max(...view)], widened: [Math.min(...widened), Math.max(...widened)], asked: [...new Set(asked)].sort((a, b) => a - b), beyondView: beyond(view), beyondWidened: beyond(widened) });
         }, 700);`,
        [index],
      );
    console.log('Page images requested at each scroll stop (pages counted from 0):');
    for (const index of [40, 41, 120, 200, pages - 1]) {
      const r = await scrollStop(index);
      console.log(
        `  to page ${index}: in view ${r.view.join('–')} (with the 200 px margin ${r.widened.join('–')}); requested [${r.asked.join(', ')}]; ` +
          `farthest ${r.beyondView} past the view, ${r.beyondWidened} past the margin`,
      );
    }
    const sweep = await inPage(
      `const done = arguments[0];
       const b = window.__bench;
       const a = b.area();
       a.scrollTop = 0;
       setTimeout(() => {
         const from = b.images.length;
         const t0 = performance.now();
         const step = () => {
           const f = Math.min(1, (performance.now() - t0) / 4000);
           a.scrollTop = f * (a.scrollHeight - a.clientHeight) * 0.5;
           if (f < 1) { requestAnimationFrame(step); return; }
           const during = b.images.length - from;
           setTimeout(() => {
             const after = b.images.slice(from + during).map((x) => x.index);
             const view = b.inView(200);
             done({ during, after: after.length, view: [Math.min(...view), Math.max(...view)] });
           }, 700);
         };
         requestAnimationFrame(step);
       }, 700);`,
    );
    console.log(
      `  a continuous 4 s scroll over half the book: ${sweep.during} images requested while moving, ${sweep.after} once settled (view with margin ${sweep.view.join('–')})`,
    );

    // Every page shown once, a view at a time; then back to the first pages.
    const walkStart = Date.now();
    const walk = await inPage(
      `const done = arguments[0];
       const b = window.__bench;
       const a = b.area();
       const shown = new Set();
       a.scrollTop = 0;
       const next = () => {
         if (!b.drawn(0)) { setTimeout(next, 20); return; }
         for (const i of b.inView()) shown.add(i);
         if (a.scrollTop + a.clientHeight >= a.scrollHeight - 1) {
           const imgs = [...document.querySelectorAll('.frame img')];
           done({ shown: shown.size, held: imgs.length, drawn: imgs.filter((i) => i.complete && i.naturalWidth > 0).length });
           return;
         }
         a.scrollTop += a.clientHeight;
         setTimeout(next, 200);
       };
       setTimeout(next, 200);`,
    );
    console.log(
      `Every page shown (${walk.shown} of ${pages} pages drawn in view, a view at a time, ${((Date.now() - walkStart) / 1000).toFixed(1)} s; ` +
        `${walk.held} page images held at the end, ${walk.drawn} of them drawn):`,
    );
    await pause(1500);
    const memoryAfter = webProcessMemory();
    const back = await inPage(
      `const done = arguments[0];
       const b = window.__bench;
       b.area().scrollTop = 0;
       const t0 = performance.now();
       const check = () => {
         if (!b.drawn(0)) { requestAnimationFrame(check); return; }
         done({ ms: performance.now() - t0, held: document.querySelectorAll('.frame img').length });
       };
       requestAnimationFrame(check);`,
    );
    await pause(1500);
    const memoryBack = webProcessMemory();
    const show = (xs) => xs.map((m) => `pid ${m.pid}: RSS ${m.rss.toFixed(0)} MB, PSS ${m.pss.toFixed(0)} MB`).join('; ') || 'no web process found';
    console.log(`  web process at the first pages:   ${show(memoryAtStart)}`);
    console.log(`  web process after every page:     ${show(memoryAfter)}`);
    console.log(`  back at the first pages:          ${show(memoryBack)} (drawn again ${back.ms.toFixed(0)} ms after the jump, ${back.held} page images held)`);
  }

  if (parts.has('edits')) {
    await app.execute(`window.__bench.area().scrollTop = 0; return true;`);
    await pause(1000);
    await app.clickText('[data-tab-id]', 'Customise');
    await app.execute(
      `const s = document.querySelector('[aria-label="Select settings category"]');
       s.value = [...s.options].find((o) => o.textContent.trim() === 'Print Layout').value;
       s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await app.find('input[aria-label="Top margin"]');

    // One edit, or a burst of 'count' edits 'gap' ms apart; answers when the page is idle with the
    // pages in view drawn from the last compile.
    const edit = (count, gap, n) =>
      inPage(
        `const [count, gap, n, done] = arguments;
         const b = window.__bench;
         const input = document.querySelector('input[aria-label="Top margin"]');
         const firstWrite = b.writes.length;
         const firstCompile = b.compiles.length;
         const before = b.shownVersion();
         b.maxInFlight = b.inFlight;
         let keys = 0;
         const press = () => {
           input.focus();
           input.dispatchEvent(new KeyboardEvent('keydown', { key: (n + keys) % 2 ? 'ArrowDown' : 'ArrowUp', bubbles: true }));
           keys += 1;
           if (keys < count) setTimeout(press, gap);
         };
         const started = performance.now();
         press();
         const check = () => {
           const writes = b.writes.slice(firstWrite);
           const compiles = b.compiles.slice(firstCompile);
           const settled = writes.length >= count && writes.every((w) => w.answered) &&
             compiles.length > 0 && compiles.every((c) => c.answered) &&
             compiles[compiles.length - 1].sent > writes[writes.length - 1].answered &&
             !document.querySelector('.preview-area .busy') && b.drawn(before + 1);
           if (!settled && performance.now() - started > 900000) {
             done({ stuck: { writes, compiles, busy: !!document.querySelector('.preview-area .busy'), view: b.inView(), before, shown: b.shownVersion(),
               imgs: b.inView().map((i) => document.querySelector('#preview-page-' + i + ' img')?.getAttribute('src') ?? null) } });
             return;
           }
           if (!settled) { requestAnimationFrame(check); return; }
           const now = performance.now();
           const last = writes[writes.length - 1];
           const lastCompile = compiles[compiles.length - 1];
           input.blur();
           done({
             drawn: now - last.answered,
             compile: lastCompile.answered - lastCompile.sent,
             untilCompile: lastCompile.sent - last.answered,
             afterCompile: now - lastCompile.answered,
             compiles: compiles.length,
             maxInFlight: b.maxInFlight,
             writes: writes.length,
             versions: b.shownVersion() - before,
           });
         };
         requestAnimationFrame(check);`,
        [count, gap, n],
      );

    console.log('A settings change to the visible pages redrawn (from the write answered):');
    const single = [];
    for (let i = 0; i < RUNS; i++) {
      const r = await edit(1, 0, i);
      if (r.stuck) {
        throw new Error(`the page did not settle: ${JSON.stringify(r.stuck)}`);
      }
      single.push(r);
      // Printed as it comes: a run that ends early still leaves its figures.
      console.log(
        `  run ${i + 1}: compile ${r.compile.toFixed(0)} ms, redrawn ${r.drawn.toFixed(0)} ms, beyond the compile ${(r.drawn - r.compile).toFixed(0)} ms ` +
          `(${r.untilCompile.toFixed(0)} before it was sent, ${r.afterCompile.toFixed(0)} after its answer)`,
      );
      await pause(600);
    }
    console.log(`  compile (compile_preview sent to answered): ${fmt(single.map((r) => r.compile))}`);
    console.log(`  redrawn:                                     ${fmt(single.map((r) => r.drawn))}`);
    console.log(`  redrawn beyond the compile:                  ${fmt(single.map((r) => r.drawn - r.compile))}`);
    console.log(`    of which before the compile was sent:      ${fmt(single.map((r) => r.untilCompile))}`);
    console.log(`    of which after the compile's answer:       ${fmt(single.map((r) => r.afterCompile))}`);

    console.log('Five edits 400 ms apart (Top margin waits 300 ms after a key):');
    const compileTime = median(single.map((r) => r.compile));
    for (let i = 0; i < Math.max(1, RUNS - 1); i++) {
      const r = await edit(5, 400, i);
      console.log(
        `  run ${i + 1}: ${r.writes} writes, ${r.compiles} compiles, at most ${r.maxInFlight} in flight; idle ${r.drawn.toFixed(0)} ms ` +
          `after the last write (${(r.drawn / compileTime).toFixed(2)} × the median compile of ${compileTime.toFixed(0)} ms)`,
      );
      await pause(600);
    }
  }
} finally {
  await app.close();
}
