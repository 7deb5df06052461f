// What keeps foreign content away from the bridge: navigation stays on the application's pages,
// web links open with the desktop, and the pages' policy admits only the application's scripts.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ELEMENT, freshHome, startApp } from './driver.mjs';

describe('page safety', () => {
  let app;

  before(async () => {
    app = await startApp({ env: freshHome().env });
  });
  after(() => app?.close());

  const opened = async () => (await app.bridge('(t) => t.invoke("test_desktop_opened")')).ok;

  it('keeps the window on the application origin', async () => {
    for (const target of ['https://example.org/', 'file:///etc/passwd', 'ftp://example.org/x']) {
      await app.execute('location.href = arguments[0]', [target]);
      // A refused navigation leaves the page and its bridge in place; a round trip proves it.
      assert.deepEqual(await app.bridge('(t) => t.invoke("test_raw")'), { ok: { bytes: [0, 1, 2, 250, 255] } }, target);
      assert.equal(await app.execute('return location.href'), 'tlw-app://localhost/', target);
    }
    assert.equal(await app.execute('return window.open("https://example.org/") === null'), true);
    assert.equal((await app.windowHandles()).length, 1);
  });

  it('opens web links with the desktop instead of in the window', async () => {
    await app.execute(
      `const a = document.createElement('a'); a.id = 'out'; a.href = 'https://example.org/help'; a.target = '_blank';
       a.textContent = 'help'; document.body.appendChild(a);`,
    );
    const el = (await app.call('POST', '/element', { using: 'css selector', value: '#out' }))[ELEMENT];
    await app.call('POST', `/element/${el}/click`, {});
    assert.deepEqual(await opened(), [{ open: 'https://example.org/help' }]);
    assert.equal(await app.execute('return location.href'), 'tlw-app://localhost/');
  });

  it('runs no script the application did not ship', async () => {
    // Each refused script reports a policy violation; once all four are in, nothing can still run.
    const result = await app.executeAsync(
      `const done = arguments[0];
       window.__ran = [];
       const violations = [];
       let evaluated = 'blocked';
       document.addEventListener('securitypolicyviolation', (e) => {
         violations.push(e.violatedDirective);
         if (violations.length === 4) done({ ran: window.__ran, evaluated, violations: violations.sort() });
       });
       const s = document.createElement('script'); s.textContent = 'window.__ran.push("inline")';
       document.head.appendChild(s);
       try { evaluated = eval('"eval"'); } catch (e) {}
       const i = document.createElement('img'); i.setAttribute('onerror', 'window.__ran.push("handler")'); i.src = 'x';
       document.body.appendChild(i);
       const f = document.createElement('script'); f.src = 'https://example.org/x.js'; document.head.appendChild(f);`,
    );
    assert.deepEqual(result.ran, []);
    assert.equal(result.evaluated, 'blocked');
    assert.equal(result.violations.length, 4);
    assert.ok(result.violations.every((d) => d.startsWith('script-src')), result.violations.join());
  });

  it('gives pages outside the application origin no bridge', async () => {
    await app.call('POST', '/url', { url: 'tlw://localhost/elsewhere' });
    assert.deepEqual(await app.execute('return [location.href, typeof window.__TLW__, document.body.innerText]'), [
      'tlw://localhost/elsewhere',
      'undefined',
      'Not found',
    ]);
  });
});
