// The front end's frame in the real executable: the home route with the theme, the stored scale
// and colours applied when a window loads, a second window on a route, and the error page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const ORIGIN = 'tlw-app://localhost';
// Without a front-end build the executable embeds the shell's stand-in page instead.

/** Polls `script` in the page until it returns a truthy value. */
async function waitFor(session, script, timeoutMs = 30_000) {
  const start = Date.now();
  for (;;) {
    const value = await session.execute(script).catch(() => null);
    if (value) {
      return value;
    }
    if (Date.now() - start > timeoutMs) {
      throw new Error(`timed out waiting for: ${script}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

const style = (session, expr) => session.execute(`return ${expr};`);

describe('home with the default look', { skip }, () => {
  let app;
  before(async () => {
    app = await startApp({ env: freshHome().env });
  });
  after(() => app?.close());

  it('renders the home route with the theme variables, fonts and icon font', async () => {
    assert.equal(await waitFor(app, "return document.querySelector('.home-shell h1')?.textContent"), 'Tallowby');
    assert.equal(await style(app, 'getComputedStyle(document.body).backgroundColor'), 'rgb(250, 248, 245)');
    assert.equal(await style(app, 'getComputedStyle(document.body).color'), 'rgb(45, 42, 38)');
    assert.match(await style(app, 'getComputedStyle(document.body).fontFamily'), /^"Source Sans 3"/);
    assert.equal(await style(app, 'getComputedStyle(document.documentElement).fontSize'), '14px');
    assert.equal(await style(app, "[...document.documentElement.style].filter((p) => p.startsWith('--tlw-')).length"), 0);
    const loaded = await app.executeAsync(
      `const done = arguments[0];
       Promise.all([document.fonts.load('16px "Source Sans 3"'), document.fonts.load('16px "Libre Baskerville"'),
                    document.fonts.load('16px bootstrap-icons')]).then((r) => done(r.map((f) => f.length)));`,
    );
    assert.deepEqual(loaded.map((n) => n > 0), [true, true, true]);
  });

  it('shows the error page for an address without a route', async () => {
    await app.call('POST', '/url', { url: `${ORIGIN}/nonexistent` });
    assert.equal(await waitFor(app, "return document.querySelector('h1')?.textContent === '404' && document.querySelector('h1 + p')?.textContent"), 'Not Found');
  });

  it('opens a second window on a route', async () => {
    const opened = await app.bridge(
      "(tlw) => tlw.openWindow('chapters-' + Date.now(), { url: '/chapters', title: 'Chapter Analysis', width: 1200, height: 800 })",
    );
    assert.ok(!opened.err, opened.err);
    const handles = await until(async () => {
      const all = await app.windowHandles();
      return all.length >= 2 && all;
    });
    assert.equal(handles.length, 2);
    const texts = [];
    for (const h of handles) {
      await app.switchTo(h);
      texts.push(await waitFor(app, "const h = document.querySelector('h1'); return h && location.pathname + ' ' + h.textContent"));
    }
    assert.ok(texts.includes('/chapters Chapter Analysis'), JSON.stringify(texts));
  });
});

describe('stored scale and colours', { skip }, () => {
  let app;
  before(async () => {
    const home = freshHome();
    const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(
      join(dataDir, 'settings.json'),
      JSON.stringify({ uiScale: '1.5', themeOverrides: { '--tlw-bg-warm': '#1c1a18', '--tlw-accent': '#5aa392' } }, null, 2),
    );
    app = await startApp({ env: home.env });
  });
  after(() => app?.close());

  it('applies them when the window loads', async () => {
    await waitFor(app, "return getComputedStyle(document.documentElement).fontSize === '21px'");
    assert.equal(await style(app, "document.documentElement.style.getPropertyValue('--tlw-accent-hover')"), '#488275');
    assert.equal(await style(app, "document.documentElement.style.getPropertyValue('--tlw-accent-light')"), '#ebf4f2');
    assert.equal(await style(app, 'getComputedStyle(document.body).backgroundColor'), 'rgb(28, 26, 24)');
  });
});
