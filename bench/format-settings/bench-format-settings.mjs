// Format settings editor figures, printed: opening each category editor (from choosing it in the
// drop-down to the frame after it is drawn), and from an arrow key in a number field to the
// category write being sent and answered (the editor's debounce is part of the figure).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));

const CATEGORIES = ['Chapter Headings', 'Paragraph', 'Headings', 'Breaks', 'Print Layout', 'Typography', 'Header / Footer', 'Target Format'];
// Number fields and their editors' delays.
const FIELDS = [
  { category: 'Print Layout', label: 'Top margin', delay: 300 },
  { category: 'Paragraph', label: 'Indent amount', delay: 250 },
  { category: 'Breaks', label: 'Space above', delay: 250 },
];
const RUNS = 7;

const app = await startApp({ env: home.env });
try {
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'Bench\uE007');
  await app.find('.prose-editor');
  await app.click('.prose-editor');
  await app.keys('The lamp swung in the wind and the ferry kept its course. '.repeat(10));
  await pause(1500);
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw/format' });
  await app.waitFor(`return document.querySelector('.frame img')`, 60_000);
  await app.clickText('[data-tab-id]', 'Customise');
  await app.find('.fmt-editor');

  // [built, drawn]: the new editor in the document (seen by a mutation observer), and the frame
  // after it.
  const open = (label) =>
    app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const s = document.querySelector('[aria-label="Select settings category"]');
       const old = document.querySelector('.fmt-editor');
       const o = [...s.options].find((x) => x.textContent.trim() === ${JSON.stringify(label)});
       let built = 0;
       const observer = new MutationObserver(() => {
         const now = document.querySelector('.fmt-editor');
         if (now && now !== old && !built) {
           built = performance.now() - t0;
           observer.disconnect();
           requestAnimationFrame(() => done([built, performance.now() - t0]));
         }
       });
       observer.observe(s.parentElement, { childList: true, subtree: true });
       const t0 = performance.now();
       s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true }));`,
    );

  console.log('Opening an editor (from the choice in the drop-down):');
  for (const c of CATEGORIES) {
    const built = [];
    const drawn = [];
    for (let i = 0; i < RUNS; i++) {
      await open(CATEGORIES[(CATEGORIES.indexOf(c) + 1) % CATEGORIES.length]);
      const [b, d] = await open(c);
      built.push(b);
      drawn.push(d);
    }
    console.log(`  ${c.padEnd(18)} built ${fmt(built)}; drawn ${fmt(drawn)}`);
  }

  console.log('Arrow key in a number field to the category write (sent / answered):');
  for (const f of FIELDS) {
    if (!(await app.execute(`return document.querySelector('input[aria-label=${JSON.stringify(f.label)}]') !== null`))) {
      await open(f.category);
    }
    const sent = [];
    const answered = [];
    for (let i = 0; i < RUNS; i++) {
      const [s, a] = await app.executeAsync(
        `const done = arguments[arguments.length - 1];
         // The page's bridge object is frozen; its channel to the shell is not.
         const h = window.webkit.messageHandlers.tlw;
         const original = h.postMessage;
         const input = document.querySelector('input[aria-label=${JSON.stringify(f.label)}]');
         input.focus();
         let t0 = 0;
         h.postMessage = function (m) {
           const p = original.call(this, m);
           if (m.c !== 'update_profile_category') return p;
           const sent = performance.now() - t0;
           p.then(() => { h.postMessage = original; input.blur(); done([sent, performance.now() - t0]); });
           return p;
         };
         t0 = performance.now();
         input.dispatchEvent(new KeyboardEvent('keydown', { key: ${i % 2 ? "'ArrowDown'" : "'ArrowUp'"}, bubbles: true }));`,
      );
      sent.push(s - f.delay);
      answered.push(a - f.delay);
      await pause(400);
    }
    console.log(`  ${f.label.padEnd(14)} (${f.delay} ms debounce) beyond the debounce: sent ${fmt(sent)}; answered ${fmt(answered)}`);
  }
} finally {
  await app.close();
}
