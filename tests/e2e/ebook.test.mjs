// The e-book road of the formatting page in the real executable: an e-book profile shows the book
// in a reading device that paginates, turns pages, jumps and follows a device change; "Export
// EPUB" writes an archive at each compression level with its toast. Screenshots in light and dark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME as DARK, ENTER, projectHome, skipWithoutFrontend as skip, sqlite, startApp, until as waitUntil } from './driver.mjs';

const { home, project, settingsFile, writeSettings } = projectHome('lighthouse.tlw');
const base = 'tlw-app://localhost/project/lighthouse.tlw';
// The builder's previews take their time on a loaded machine.
const until = (fn, timeoutMs = 30_000) => waitUntil(fn, timeoutMs);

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
const readingText = (app) =>
  js(app, `return [...document.querySelectorAll('.reading-view iframe')].map((f) => f.contentDocument?.body?.textContent ?? '').join(' ')`);
// Where the reading view stands: the shown file and how far its columns are scrolled.
const readingPlace = (app) =>
  js(
    app,
    `const c = document.querySelector('.reading-view .epub-container');
     return c ? c.scrollLeft + '|' + [...c.querySelectorAll('iframe')].map((f) => f.contentDocument?.title ?? '').join(',') : '';`,
  );
// A turn button's state and how it looks: disabled ones are faded and show no pointer.
const turnButton = (app, label) =>
  js(
    app,
    `const b = document.querySelector('[aria-label="${label}"]'); const st = getComputedStyle(b);
     return { disabled: b.disabled, opacity: Number(st.opacity), cursor: st.cursor };`,
  );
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
    const startButtons = { prev: await turnButton(app, 'Previous page'), next: await turnButton(app, 'Next page') };
    assert.equal(startButtons.prev.disabled, true);
    assert.equal(startButtons.next.disabled, false);
    assert.ok(startButtons.prev.opacity <= 0.5 && startButtons.next.opacity === 1, JSON.stringify(startButtons));
    assert.deepEqual([startButtons.prev.cursor, startButtons.next.cursor], ['default', 'pointer']);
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
    await until(async () => /The keeper climbed the stair & counted/.test(await readingText(app)));
    await shot(app, 'ebook-preview-chapter-light');

    // Turning on to the book's very last page disables "Next page" there, and it looks disabled.
    for (let turns = 0; !(await turnButton(app, 'Next page')).disabled; turns++) {
      assert.ok(turns < 20, 'the last page was never reached');
      const before = await readingPlace(app);
      await app.click('[aria-label="Next page"]');
      await until(async () => (await readingPlace(app)) !== before || (await turnButton(app, 'Next page')).disabled);
    }
    const endButtons = { prev: await turnButton(app, 'Previous page'), next: await turnButton(app, 'Next page') };
    assert.equal(endButtons.prev.disabled, false);
    assert.ok(endButtons.next.opacity <= 0.5 && endButtons.prev.opacity === 1, JSON.stringify(endButtons));
    assert.equal((await location(app)).current, first.total);
    await shot(app, 'ebook-preview-end-light');
    await app.click('[aria-label="Previous page"]');
    await until(async () => (await turnButton(app, 'Next page')).disabled === false);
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
    // The indicator forgets the old book's numbers at once: the new one opens on its first page.
    const again = await paginated(app);
    assert.equal(again.current, 1);
    assert.ok(again.total > 1);
  });

  it("turns to the chapter or page chosen in the page list, and follows the book's own links", async () => {
    await app.clickText('[data-tab-id]', 'Pages');
    await app.clickText('.chapters button.chapter', 'Chapter 1');
    await until(async () => /The keeper climbed the stair & counted/.test(await readingText(app)));
    await until(async () => (await location(app))?.current > 1);

    await app.clickText('button.jump', 'Table of Contents');
    const link = `document.querySelector('.reading-view iframe')?.contentDocument?.querySelector('a[href$="chapter_00.xhtml"]')`;
    await until(() => js(app, `return !!${link}`));
    assert.doesNotMatch(await readingText(app), /The keeper climbed/);
    await shot(app, 'ebook-preview-toc-light');

    // A real click on the contents page's link, where the reading view's frame receives it.
    await app.restingRect('.reading-view iframe');
    const at = await js(
      app,
      `const a = ${link}; const f = document.querySelector('.reading-view iframe');
       const r = a.getBoundingClientRect(); const o = f.getBoundingClientRect();
       return { x: Math.round(o.left + r.left + r.width / 2), y: Math.round(o.top + r.top + r.height / 2) };`,
    );
    await app.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', duration: 0, origin: 'viewport', x: at.x, y: at.y },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await app.call('DELETE', '/actions');
    await until(async () => /The keeper climbed the stair & counted/.test(await readingText(app)));
    await until(async () => (await location(app))?.current > 1);
  });

  it('runs no script a book brings into the reading view', async () => {
    // The reading view's frame lets the reader's own handlers run; the page's policy, which the
    // frame shares, still refuses every script the application did not ship.
    const result = await app.executeAsync(
      `const done = arguments[0];
       const doc = document.querySelector('.reading-view iframe').contentDocument;
       window.__bookRan = [];
       const violations = [];
       doc.addEventListener('securitypolicyviolation', (e) => {
         violations.push(e.violatedDirective);
         if (violations.length === 2) done({ ran: window.__bookRan, violations });
       });
       const s = doc.createElement('script'); s.textContent = 'parent.__bookRan.push("inline")';
       doc.body.appendChild(s);
       const i = doc.createElement('img'); i.setAttribute('onerror', 'parent.__bookRan.push("handler")'); i.src = 'x';
       doc.body.appendChild(i);`,
    );
    assert.deepEqual(result.ran, []);
    assert.ok(result.violations.every((d) => d.startsWith('script-src')), result.violations.join());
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
      // The toast follows the write, so the file is whole once this level's toast shows (the
      // previous level's may still be up).
      await until(async () => (await toastText(app)).includes(`EPUB exported to lighthouse-${level}.epub`));
      const bytes = readFileSync(out);
      assert.equal(bytes.subarray(0, 4).toString('latin1'), 'PK\u0003\u0004', level);
      assert.ok(bytes.includes(Buffer.from('mimetypeapplication/epub+zip')), level);
    }
  });

  it('looks right in dark', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), themeOverrides: DARK }));
    await app.call('POST', '/url', { url: `${base}/format` });
    await paginated(app);
    const prev = await turnButton(app, 'Previous page');
    assert.ok(prev.disabled && prev.opacity <= 0.5 && prev.cursor === 'default', JSON.stringify(prev));
    await shot(app, 'ebook-preview-dark');
    await app.clickText('[data-tab-id]', 'Export');
    await until(async () => /~\d/.test(await js(app, `return document.querySelector('[data-testid="estimated-size"]').textContent`)));
    await shot(app, 'ebook-export-dark');
  });
});
