// Matter page figures, printed: opening the rich-text page editor on a page of 2,000 words with
// three images (performance entry "tlw-page-editor-open", from "Edit content" to the surface
// painted), and a drag in a front matter list of 20 pages (entry "tlw-matter-reorder", from the
// drop to the stored order drawn again).
import { execFileSync } from 'node:child_process';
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
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
const project = join(folder, 'big.tlw');

// 2,000 words in 20 paragraphs, an image after every fifth.
const words = 'the tide turned over the harbour wall while gulls argued about the nets'.split(' ');
const para = (i) => ({
  type: 'paragraph',
  content: [{ type: 'text', text: Array.from({ length: 100 }, (_, w) => words[(i + w) % words.length]).join(' ') }],
});

const app = await startApp({ env: home.env });
try {
  await app.setSize(1500, 950);
  const png = [...execFileSync('convert', ['-size', '1200x800', 'gradient:#2d6a5e-#f5f2ed', 'png:-'], { maxBuffer: 1 << 26 })];
  const made = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (t, file, png, paras) => {
       await t.invoke('open_project', { filepath: file });
       await t.invoke('add_chapter', { title: 'Chapter 1' });
       await t.invoke('seed_format_profiles', {});
       for (let i = 0; i < 17; i++) await t.invoke('add_format_page', { pageRole: 'free-form', title: 'Page ' + (i + 4), position: 'front' });
       const ids = [];
       for (let i = 0; i < 3; i++) ids.push(await t.invoke('upload_image', { bytes: new Uint8Array(png), mime: 'image/png' }));
       const content = [];
       paras.forEach((p, i) => { content.push(p); if (i % 5 === 4 && ids.length) content.push({ type: 'image', attrs: { imageId: ids.shift(), alt: 'art', width: null } }); });
       const pages = await t.invoke('get_format_pages', {});
       const first = pages.find((p) => p.title === 'Page 4');
       await t.invoke('update_format_page', { id: first.id, pageRole: 'free-form', title: 'Long page', content: JSON.stringify({ type: 'doc', content }), position: 'front', includeIn: 'both', verticalAlign: 'top', ebookMetadataTag: '' });
       await t.invoke('close_project', {});
     })(window.__TLW__, arguments[0], arguments[1], arguments[2]).then(() => done('ok'), (e) => done(String(e)));`,
    [project, png, Array.from({ length: 20 }, (_, i) => para(i))],
  );
  if (made !== 'ok') {
    throw new Error(made);
  }
  const go = (path) => app.call('POST', '/url', { url: `tlw-app://localhost/project/big.tlw${path}` });
  await go('/');
  await app.find('.chapters-sidebar', 60_000);
  await go('/format');
  await app.waitFor("return document.querySelectorAll('ul[aria-label=\"Front matter pages\"] li.page-entry').length === 20", 60_000);

  const last = (name) =>
    app.waitFor(`const e = performance.getEntriesByName('${name}'); return e.length ? e[e.length - 1].duration : null;`, 30_000);
  const idle = [];
  for (let r = 0; r < 5; r++) {
    idle.push(await app.executeAsync("const done = arguments[0]; const t = performance.now(); requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t)));"));
  }
  console.log(`two frames of the idle page, for the machine's load: ${fmt(idle)}`);

  // With the print preview behind the list, then with the e-book profile (no preview to draw).
  for (const profile of ['6×9 Paperback', 'Ebook']) {
    await app.execute(
      `const s = document.querySelector('[aria-label="Select format profile"]'); const o = [...s.options].find((x) => x.textContent.trim() === arguments[0]); s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
      [profile],
    );
    await new Promise((r) => setTimeout(r, 3000));
    const ready = [];
    const opens = [];
    for (let r = 0; r < 5; r++) {
      await app.execute("performance.clearMeasures('tlw-page-editor-ready'); performance.clearMeasures('tlw-page-editor-open')");
      await app.execute(
        "[...document.querySelectorAll('li.page-entry')].find((li) => li.textContent.includes('Long page')).querySelector('button[aria-label=\"Edit content\"]').click(); return true;",
      );
      opens.push(await last('tlw-page-editor-open'));
      ready.push(await last('tlw-page-editor-ready'));
      if (r === 0 && profile === 'Ebook') {
        const images = await app.execute("return document.querySelectorAll('.ProseMirror .page-image').length");
        const text = await app.execute("return document.querySelector('.ProseMirror').textContent.split(/\\s+/).filter(Boolean).length");
        console.log(`  (the editor holds ${text} words and ${images} images)`);
      }
      await app.clickText('[role="dialog"] button', 'Cancel');
      await app.waitFor("return document.querySelector('.ProseMirror') === null");
      await new Promise((r) => setTimeout(r, 500));
    }
    const drops = [];
    const stored = [];
    for (let r = 0; r < 5; r++) {
      await app.execute("performance.clearMeasures('tlw-matter-drop'); performance.clearMeasures('tlw-matter-reorder')");
      const rows = 'ul[aria-label="Front matter pages"] li.page-entry';
      await app.drag(`${rows}:nth-child(6) .handle`, `${rows}:nth-child(2) .handle`, { offsetY: -10, steps: 30 });
      drops.push(await last('tlw-matter-drop'));
      stored.push(await last('tlw-matter-reorder'));
      await new Promise((r) => setTimeout(r, 1500));
    }
    console.log(`${profile}:`);
    console.log(`  rich-text page editor, 2,000 words and 3 images, "Edit content" to editor made: ${fmt(ready)}`);
    console.log(`  the same to the surface painted: ${fmt(opens)}`);
    console.log(`  list of 20 front pages, drop to the new order drawn: ${fmt(drops)}`);
    console.log(`  the same to the stored order read back and drawn: ${fmt(stored)}`);
  }
} finally {
  await app.close();
}
