// The e-book road of the formatting page in the real executable: an e-book profile shows the book
// in a reading device that paginates, turns pages, jumps and follows a device change; "Export
// EPUB" writes an archive at each compression level with its toast. Screenshots in light and dark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME as DARK, ENTER, projectHome, skipWithoutFrontend as skip, sqlite, startApp } from './driver.mjs';

const { home, project, settingsFile, writeSettings } = projectHome('lighthouse.tlw');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const base = 'tlw-app://localhost/project/lighthouse.tlw';

async function until(fn, timeoutMs = 30_000) {
  const start = Date.now();
  for (;;) {
    const v = await fn();
    if (v) {
      return v;
    }
    if (Date.now() - start > timeoutMs) {
      throw new Error(`timed out: ${fn}`);
    }
    await pause(100);
  }
}

const shot = (app, name) => app.shot(name);

const js = (app, body) => app.execute(body);
const location = async (app) => {
  const text = await js(app, `return document.querySelector('[data-testid="ebook-location"]')?.textContent.trim() ?? ''`);
  const m = /^(\d+) \/ (\d+)$/.exec(text);
  return m ? { current: Number(m[1]), total: Number(m[2]) } : null;
};
const paginated = (app) => until(async () => {
  const l = await location(app);
  return l && l.total > 1 ? l : null;
}, 60_000);
const toastText = (app) =>
  js(app, `return [...document.querySelectorAll('.toast-item, [role="status"], .toast')].map((t) => t.textContent.trim()).join(' | ')`);

describe('e-book preview and export', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Lighthouse');
    await app.click('.prose-editor');
    const typed = 'The keeper climbed the stair & counted the turns of the lamp. '.repeat(12);
    for (let i = 0; i < 6; i++) {
      await app.insertText(typed);
      await app.keys(ENTER);
    }
    const chapter = sqlite(project, 'SELECT id FROM chapters')[0].id;
    await app.savedChapterText(chapter, typed.trim());
    await until(async () => (await app.savedChapterText(chapter, typed.trim())).split(typed.trim()).length === 7);
    await app.call('POST', '/url', { url: `${base}/format` });
    await app.find('[aria-label="Select format profile"]');
    await js(
      app,
      `const s = document.querySelector('[aria-label="Select format profile"]');
       const o = [...s.options].find((x) => x.textContent.trim() === 'Ebook');
       s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
  });
  after(() => app?.close());

  it('paginates the book in the device, turns pages and jumps', async () => {
    const first = await paginated(app);
    assert.equal(first.current, 1);
    assert.equal(await js(app, `return document.querySelector('[aria-label="Previous page"]').disabled`), true);
    await shot(app, 'ebook-preview-light');
    await app.click('[aria-label="Next page"]');
    // Short matter pages may share the first location; leaving the start is what a turn shows.
    await until(async () => (await js(app, `return document.querySelector('[aria-label="Previous page"]').disabled`)) === false);

    await app.click('[data-testid="ebook-location"]');
    const field = await app.find('input[aria-label="Jump to page"]');
    assert.ok(field);
    await js(app, `const i = document.querySelector('input[aria-label="Jump to page"]'); i.value = '999'; i.dispatchEvent(new Event('input', { bubbles: true })); return true;`);
    await app.keys(ENTER);
    await until(async () => {
      const l = await location(app);
      return l && l.current >= first.total - 1;
    });
    // The last pages are the chapter's, its text in the reading view's frame.
    await until(async () =>
      /The keeper climbed the stair & counted/.test(
        await js(app, `return [...document.querySelectorAll('.reading-view iframe')].map((f) => f.contentDocument?.body?.textContent ?? '').join(' ')`),
      ),
    );
    await shot(app, 'ebook-preview-chapter-light');
  });

  it('renders again at the size of another device', async () => {
    await app.clickText('[data-tab-id]', 'Customise');
    await js(
      app,
      `const s = document.querySelector('[aria-label="Select settings category"]');
       const o = [...s.options].find((x) => x.textContent.trim() === 'Target Format');
       s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await app.clickText('button.device', 'iPad Pro');
    await until(async () => (await js(app, `return document.querySelector('[data-testid="ebook-device"]').style.width`)) === '484px');
    // The book is opened anew at the new size and paginated again.
    await until(async () => (await js(app, `return document.querySelector('.reading-view .epub-container')?.style.width`)) === '460px');
    assert.ok((await paginated(app)).total > 1);
  });

  it('exports an EPUB at each compression level with its toast', async () => {
    await app.clickText('[data-tab-id]', 'Export');
    await until(async () => /~\d/.test(await js(app, `return document.querySelector('[data-testid="estimated-size"]').textContent`)));
    await shot(app, 'ebook-export-light');
    for (const level of ['None', 'Minor', 'Balanced', 'Compact']) {
      const out = join(home.root, `lighthouse-${level}.epub`);
      await app.bridge('(t, path) => t.invoke("test_dialog_script", { answers: [{ path }] })', [out]);
      await app.clickText('label.choice', level);
      await app.clickText('button', 'Export EPUB');
      await until(() => existsSync(out), 60_000);
      await until(async () => (await toastText(app)).includes('EPUB exported to'));
      await pause(200);
      const bytes = readFileSync(out);
      assert.equal(bytes.subarray(0, 4).toString('latin1'), 'PK\u0003\u0004', level);
      assert.ok(bytes.includes(Buffer.from('mimetypeapplication/epub+zip')), level);
    }
  });

  it('looks right in dark', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), themeOverrides: DARK }));
    await app.call('POST', '/url', { url: `${base}/format` });
    await paginated(app);
    await shot(app, 'ebook-preview-dark');
    await app.clickText('[data-tab-id]', 'Export');
    await until(async () => /~\d/.test(await js(app, `return document.querySelector('[data-testid="estimated-size"]').textContent`)));
    await shot(app, 'ebook-export-dark');
  });
});
