// Further windows: granted labels on front-end routes, events that reach only the windows they are
// sent to, and a window whose label holds no grant.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { freshHome, startApp } from './driver.mjs';

describe('windows and events', () => {
  let app;
  let mainHandle;

  before(async () => {
    app = await startApp({ env: freshHome().env });
    [mainHandle] = await app.windowHandles();
  });
  after(() => app?.close());

  const run = (expression, args = []) => app.bridge(expression, args);

  // Switches to the window whose page has this label and waits until its bridge is there.
  async function switchToLabel(label) {
    for (const handle of await app.windowHandles()) {
      await app.switchTo(handle);
      const found = await app.executeAsync(
        `const [want, done] = arguments;
         const wait = () => window.__TLW__ && document.readyState === 'complete' ? done(window.__TLW__.label) : setTimeout(wait, 10);
         wait();`,
        [label],
      );
      if (found === label) {
        return handle;
      }
    }
    throw new Error(`no window labelled ${label}`);
  }

  // Starts collecting an event in the current window; `received()` reads what arrived.
  const collect = (event) =>
    run(
      `async (t, event) => { window.__got = window.__got || {}; window.__got[event] = [];
         await t.listen(event, (e) => window.__got[event].push({ source: e.source, payload: e.payload }));
         return true; }`,
      [event],
    );
  const received = (event) => app.execute('return (window.__got || {})[arguments[0]] || null', [event]);

  it('gives the main window the application icon', () => {
    // The icon is drawn after the main window opened; the shown window must still receive it.
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+) "Tallowby"/gm)].map((m) => m[1]);
    assert.ok(ids.length > 0, 'no window titled Tallowby');
    const icons = ids.map((id) => execFileSync('xprop', ['-id', id, '_NET_WM_ICON'], { encoding: 'utf8' }));
    assert.ok(
      icons.some((text) => /Icon \(48 x 48\)/.test(text)),
      'no window carries the 48-pixel icon',
    );
  });

  it('opens windows with granted labels on front-end routes', async () => {
    const label = `import-${Date.now()}`;
    assert.deepEqual(
      await run('(t, label) => t.openWindow(label, { url: "/import?filepath=%2Ftmp%2Fa.docx", title: "Import", width: 700, height: 500 })', [label]),
      { ok: null },
    );
    assert.equal((await app.windowHandles()).length, 2);
    assert.deepEqual(await run('(t, label) => t.openWindow(label, { url: "/import" })', [label]), {
      err: `a webview with label \`${label}\` already exists`,
    });
    assert.match(
      (await run('(t) => t.openWindow("analyse-1", { url: "https://example.org/" })')).err,
      /^a window can only show the application's pages/,
    );

    await collect('projects-changed');
    await collect('navigate-to-position');
    await switchToLabel(label);
    assert.equal(await app.execute('return location.pathname + location.search'), '/import?filepath=%2Ftmp%2Fa.docx');
    await collect('navigate-to-position');
    assert.deepEqual(await run('(t) => t.emitTo("main", "projects-changed", { reason: "import" })'), { ok: null });
    assert.deepEqual(await run('(t) => t.emitTo("main", "navigate-to-position", { chapterId: 4, pos: 17 })'), { ok: null });
    assert.deepEqual(await run('(t) => t.invoke("plugin:window|minimize")'), { ok: null });

    // The import window listened to navigate-to-position too, but it was sent to "main" only.
    assert.deepEqual(await received('navigate-to-position'), []);
    await app.switchTo(mainHandle);
    await app.executeAsync(
      `const done = arguments[0];
       const wait = () => window.__got['navigate-to-position'].length ? done() : setTimeout(wait, 10);
       wait();`,
    );
    assert.deepEqual(await received('projects-changed'), [{ source: label, payload: { reason: 'import' } }]);
    assert.deepEqual(await received('navigate-to-position'), [{ source: label, payload: { chapterId: 4, pos: 17 } }]);

    // A broadcast reaches every listening window, the sender included.
    await run('(t) => t.emit("navigate-to-position", 1)');
    await switchToLabel(label);
    await app.executeAsync(
      `const done = arguments[0];
       const wait = () => window.__got['navigate-to-position'].length ? done() : setTimeout(wait, 10);
       wait();`,
    );
    assert.deepEqual(await received('navigate-to-position'), [{ source: 'main', payload: 1 }]);

    assert.deepEqual(await run('(t) => t.invoke("plugin:window|close")').catch(() => ({ ok: null })), { ok: null });
    await app.switchTo(mainHandle);
    assert.equal((await app.windowHandles()).length, 1);
  });

  it('gives a window whose label matches no pattern commands but no shell operations', async () => {
    assert.deepEqual(await run('(t) => t.openWindow("mainx", { url: "/" })'), { ok: null });
    await switchToLabel('mainx');
    assert.deepEqual(await run('(t) => t.invoke("test_echo:add_alias", { entityId: 1, alias: "a" })'), {
      ok: { entityId: 1, alias: 'a' },
    });
    const rows = ['plugin:event|listen', 'plugin:window|close', 'plugin:dialog|open', 'plugin:fs|read_text_file'];
    for (const op of rows) {
      assert.deepEqual(await run('(t, op) => t.invoke(op, { event: "x", handler: 1 })', [op]), {
        err: `Command ${op} not allowed by ACL`,
      });
    }
    await app.switchTo(mainHandle);
    assert.deepEqual(await run('(t) => t.invoke("plugin:window|close", { label: "mainx" })'), { ok: null });
  });
});
