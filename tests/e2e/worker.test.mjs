// Commands and back-end scheme requests run off the main thread, one at a time in the order they
// arrive: while a command waits, the window keeps painting and events between windows still arrive,
// and what the page asked for after it waits its turn.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { freshHome, startApp } from './driver.mjs';

describe('command worker', () => {
  let app;
  let home;
  let mainHandle;
  let imageId;

  before(async () => {
    home = freshHome();
    app = await startApp({ env: home.env });
    [mainHandle] = await app.windowHandles();
    const opened = await run('(t, path) => t.invoke("open_project", { filepath: path })', [join(home.root, 'w.tlw')]);
    assert.deepEqual(opened, { ok: null });
    const png = execFileSync('convert', ['-size', '6x4', 'xc:red', 'png:-']);
    const uploaded = await run('(t, bytes) => t.invoke("upload_image", { bytes: new Uint8Array(bytes), mime: "image/png" })', [
      Array.from(png),
    ]);
    imageId = uploaded.ok;
    assert.equal(typeof imageId, 'number', JSON.stringify(uploaded));
  });
  after(() => app?.close());

  function run(expression, args = []) {
    return app.bridge(expression, args);
  }

  // Waits in the current page until `condition` (an expression) holds.
  function waitInPage(condition) {
    return app.executeAsync(
      `const done = arguments[0];
       const wait = () => (${condition}) ? done(true) : setTimeout(wait, 10);
       wait();`,
    );
  }

  async function switchToLabel(label) {
    for (const handle of await app.windowHandles()) {
      await app.switchTo(handle);
      const found = await app.executeAsync(
        `const done = arguments[0];
         const wait = () => window.__TLW__ && document.readyState === 'complete' ? done(window.__TLW__.label) : setTimeout(wait, 10);
         wait();`,
      );
      if (found === label) {
        return;
      }
    }
    throw new Error(`no window labelled ${label}`);
  }

  it('keeps painting and delivering events while a command waits, then answers in request order', async () => {
    assert.deepEqual(await run('(t) => t.openWindow("import-worker", { url: "/import" })'), { ok: null });
    await app.switchTo(mainHandle);
    await run(
      `async (t, id) => {
         window.__order = [];
         window.__events = [];
         await t.listen('projects-changed', (e) => window.__events.push(e.payload));
         t.invoke('test_wait_latch').then((v) => window.__order.push(['latch', v]));
         t.invoke('test_echo:add_alias', { entityId: 1, alias: 'after' }).then((v) => window.__order.push(['echo', v.alias]));
         const img = new Image();
         img.onload = () => window.__order.push(['image', img.naturalWidth]);
         img.onerror = () => window.__order.push(['image error']);
         img.src = 'tlw-image://localhost/v1/' + id;
         window.__frames = 0;
         const tick = () => { window.__frames++; requestAnimationFrame(tick); };
         requestAnimationFrame(tick);
         return true;
       }`,
      [imageId],
    );
    // The window paints frame after frame while the command waits.
    await waitInPage('window.__frames >= 20');

    // An event sent from a second window arrives while the command waits.
    await switchToLabel('import-worker');
    assert.deepEqual(await run('(t) => t.emitTo("main", "projects-changed", { reason: "while waiting" })'), { ok: null });
    await app.switchTo(mainHandle);
    await waitInPage('window.__events.length === 1');
    assert.deepEqual(await app.execute('return window.__events'), [{ reason: 'while waiting' }]);

    // The second command and the picture wait behind the first.
    assert.deepEqual(await app.execute('return window.__order'), []);
    assert.deepEqual(await run('(t) => t.invoke("plugin:test|open_latch")'), { ok: null });
    await waitInPage('window.__order.length === 3');
    assert.deepEqual(await app.execute('return window.__order'), [
      ['latch', 'latch opened'],
      ['echo', 'after'],
      ['image', 6],
    ]);

    await app.switchTo(mainHandle);
    await app.closeWindowByLabel('import-worker');
  });

  it('answers commands and images as before once nothing waits', async () => {
    assert.deepEqual(await run('(t) => t.invoke("test_error")'), { err: 'test error text' });
    assert.deepEqual(await run('(t) => t.invoke("test_panic")'), { err: 'test panic inside a command' });
    assert.deepEqual(await run('(t) => t.invoke("nope")'), { err: 'Command nope not found' });
    const width = await app.executeAsync(
      `const [id, done] = arguments;
       const img = new Image();
       img.onload = () => done(img.naturalWidth);
       img.onerror = () => done('error');
       img.src = 'tlw-image://localhost/v1/' + id;`,
      [imageId],
    );
    assert.equal(width, 6);
  });
});
