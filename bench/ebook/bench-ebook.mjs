// E-book figures of the formatting page in the real window, printed, never asserted:
// - the device preview's EPUB (buildEpubForPreview: the request built in the page, then the export
//   command) on the shared 300-page book: cold (a fresh page, no chapter cached) and warm (a device
//   change renders again with every chapter cached), from the builder's own timing lines;
// - the preview's pagination (the reading view's locations) and the time from choosing the profile
//   or the device to the "1 / N" label;
// - the size estimate with 30 photos of about 3 MB on a back-matter page: first on a fresh page
//   (every image read and decoded), then at the other levels with the measured sizes kept.
// The machine's load average is printed too, since the figures mean little on a busy machine.
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const book = process.env.TLW_EBOOK_BOOK;
const photos = process.env.TLW_EBOOK_PHOTOS;
if (!book || !photos) {
  throw new Error('TLW_EBOOK_BOOK and TLW_EBOOK_PHOTOS must name the books (run.sh builds them)');
}
const RUNS = Number(process.env.TLW_BENCH_RUNS ?? 3);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;
const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
// A copy per run: the page remembers the chosen profile in the project, and each run starts from
// the print profile, so that choosing the e-book profile is what starts the preview.
for (let run = 0; run < RUNS; run++) {
  copyFileSync(book, join(folder, `book-${run}.tlw`));
  copyFileSync(photos, join(folder, `photos-${run}.tlw`));
}

// In the page: the builder's and the reading view's timing lines (console.info) with their times,
// and the commands sent, by name.
const INSTALL = `
  if (!window.__eb) {
    const eb = (window.__eb = { log: [], sent: [] });
    const info = console.info;
    console.info = function (...a) {
      eb.log.push({ t: performance.now(), text: a.map(String).join(' ') });
      return info.apply(this, a);
    };
    // Stored images read through the image scheme count as image reads too.
    const get = window.fetch;
    window.fetch = function (url, ...rest) {
      if (String(url).includes('tlw-image')) eb.sent.push('tlw-image');
      return get.call(this, url, ...rest);
    };
    const h = window.webkit.messageHandlers.tlw;
    const post = h.postMessage;
    h.postMessage = function (m) {
      eb.sent.push(m && m.c);
      return post.call(this, m);
    };
    eb.label = () => document.querySelector('[data-testid="ebook-location"]')?.textContent.trim() ?? '';
    eb.paginated = () => { const m = /^(\\d+) \\/ (\\d+)$/.exec(eb.label()); return m && Number(m[2]) > 1; };
  }
  return true;`;

// Runs the action's statements in the page, then waits (polling on the task queue) for the next preview of the
// book: its build line, its total, its pagination line and the "1 / N" label.
const PREVIEW = (action) => `
  const [finish] = arguments;
  const eb = window.__eb;
  const from = eb.log.length;
  const t0 = performance.now();
  const done = (v) => finish(v);
  try { ${action} } catch (e) { finish({ stuck: 'action: ' + e }); return; }
  const find = (re) => eb.log.slice(from).find((l) => re.test(l.text));
  const check = () => { try { step(); } catch (e) { finish({ stuck: 'check: ' + e + ' ' + eb.log.slice(from).map((l) => l.text).join(' | ') }); } };
  const step = () => {
    const pag = find(/\\[ebook\\] pagination:/);
    if (!pag || !eb.paginated()) {
      if (performance.now() - t0 > 300000) { done({ stuck: eb.log.slice(from).map((l) => l.text), label: eb.label() }); return; }
      setTimeout(check, 0);
      return;
    }
    const timing = /build (\\d+)ms, export (\\d+)ms; payload: (\\d+) chars, (\\d+) chapters; EPUB (\\d+) bytes/.exec(find(/\\[ebook\\] timing:/).text);
    const total = /buildEpubForPreview: (\\d+)ms/.exec(find(/total buildEpubForPreview/).text);
    const p = /pagination: (\\d+) locations in (\\d+)ms/.exec(pag.text);
    done({
      build: Number(timing[1]), exportMs: Number(timing[2]), payload: Number(timing[3]), chapters: Number(timing[4]), epub: Number(timing[5]),
      total: Number(total[1]), locations: Number(p[1]), pagination: Number(p[2]), shown: performance.now() - t0, label: eb.label(),
    });
  };
  setTimeout(check, 0);`;

const SELECT_EBOOK = `
  const s = document.querySelector('[aria-label="Select format profile"]');
  s.value = [...s.options].find((o) => o.textContent.trim() === 'Ebook').value;
  s.dispatchEvent(new Event('change', { bubbles: true }));`;
const DEVICE = (name) =>
  `[...document.querySelectorAll('button.device')].find((b) => b.textContent.includes(${JSON.stringify(name)})).click();`;

// Runs the action's statements, then waits for the estimate to be shown: its time and the image reads it made.
const ESTIMATE = (action) => `
  const [done] = arguments;
  const eb = window.__eb;
  const sent = eb.sent.length;
  const t0 = performance.now();
  ${action}
  const el = () => document.querySelector('[data-testid="estimated-size"]');
  let started = false;
  const check = () => {
    const text = el()?.textContent.trim() ?? '';
    started ||= text.includes('calculating');
    if (!started || !text.startsWith('~')) {
      if (performance.now() - t0 > 300000) { done({ stuck: text }); return; }
      setTimeout(check, 0);
      return;
    }
    done({ ms: performance.now() - t0, text: text.replace(/\\s+/g, ' '), reads: eb.sent.slice(sent).filter((c) => c === 'get_image_blob' || c === 'tlw-image').length });
  };
  setTimeout(check, 0);`;
const TAB = (name) =>
  `[...document.querySelectorAll('[data-tab-id]')].find((t) => t.textContent.trim() === ${JSON.stringify(name)}).click();`;
const LEVEL = (name) =>
  `[...document.querySelectorAll('label.choice')].find((l) => l.textContent.includes(${JSON.stringify(name)})).querySelector('input').click();`;

const app = await startApp({ env: home.env });

// Opens the formatting page and lets the print profile's first compile finish.
async function openFormat(file) {
  await app.call('POST', '/url', { url: `tlw-app://localhost/project/${file}/format` });
  await app.find('[aria-label="Select format profile"]', 60_000);
  await app.waitFor(
    `return (document.querySelector('.frame img') || document.querySelector('.preview-area .state.failed')) && !document.querySelector('.preview-area .busy')`,
    300_000,
  );
  await app.execute(INSTALL);
}

async function measured(script) {
  const r = await app.executeAsync(script);
  if (r.stuck !== undefined) {
    throw new Error(`no answer: ${JSON.stringify(r.stuck)}`);
  }
  return r;
}

const describePreview = (r) =>
  `build ${r.build} ms + export ${r.exportMs} ms = ${r.total} ms; pagination ${r.pagination} ms (${r.locations} locations); ` +
  `"${r.label}" shown after ${r.shown.toFixed(0)} ms`;

try {
  await app.setSize(1600, 1000);
  await app.call('POST', '/timeouts', { script: 600_000 });
  console.log(`Load average at the start: ${load()} (${cpus().length} cores)`);

  const cold = [];
  const warm = [];
  for (let run = 0; run < RUNS; run++) {
    await openFormat(`book-${run}.tlw`);
    const r = await measured(PREVIEW(SELECT_EBOOK));
    if (run === 0) {
      console.log(`The 300-page book: ${r.chapters} chapters, request ${r.payload} characters, EPUB ${r.epub} bytes.`);
    }
    console.log(`  cold, run ${run + 1}: ${describePreview(r)}`);
    cold.push(r);
    await app.execute(TAB('Customise'));
    await app.execute(
      `const s = document.querySelector('[aria-label="Select settings category"]');
       s.value = [...s.options].find((o) => o.textContent.trim() === 'Target Format').value;
       s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await app.find('button.device');
    for (const device of ['iPad Pro', 'Kindle Paperwhite']) {
      const w = await measured(PREVIEW(DEVICE(device)));
      console.log(`  warm (${device}), run ${run + 1}: ${describePreview(w)}`);
      warm.push(w);
    }
  }
  console.log('buildEpubForPreview on the 300-page book (the builder\'s own timing lines):');
  console.log(`  cold:  total ${fmt(cold.map((r) => r.total))}; of which build ${fmt(cold.map((r) => r.build))}`);
  console.log(`  warm:  total ${fmt(warm.map((r) => r.total))}; of which build ${fmt(warm.map((r) => r.build))}`);
  console.log('The device preview\'s pagination (locations of 1024 characters):');
  console.log(`  locations.generate: ${fmt([...cold, ...warm].map((r) => r.pagination))}`);
  console.log(`  choice to "1 / N" shown, cold: ${fmt(cold.map((r) => r.shown))}`);
  console.log(`  device change to "1 / N" shown, warm: ${fmt(warm.map((r) => r.shown))}`);

  const first = [];
  const kept = [];
  for (let run = 0; run < RUNS; run++) {
    await openFormat(`photos-${run}.tlw`);
    // The preview of this book runs first and is left to finish, so that it does not share the time.
    await measured(PREVIEW(SELECT_EBOOK));
    const e = await measured(ESTIMATE(TAB('Export')));
    console.log(`  estimate with 30 photos, fresh page, run ${run + 1}: ${e.ms.toFixed(0)} ms, ${e.reads} images read (${e.text})`);
    first.push(e.ms);
    for (const level of ['Minor', 'Balanced', 'Compact', 'None']) {
      const k = await measured(ESTIMATE(LEVEL(level)));
      console.log(`    at ${level}: ${k.ms.toFixed(0)} ms, ${k.reads} images read (${k.text})`);
      kept.push(k.ms);
    }
  }
  console.log('The size estimate with 30 photos of about 3 MB:');
  console.log(`  first on the page (every image read and decoded): ${fmt(first)}`);
  console.log(`  another level, sizes kept:                         ${fmt(kept)}`);
  console.log(`Load average at the end: ${load()}`);
} finally {
  await app.close();
}
