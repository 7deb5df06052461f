// The import window in the real executable: "Import…" on the home page through the test build's
// dialog script, the preview of a DOCX manuscript with its detected breaks, breaks added, removed
// and renamed, the method question, and "Import 3 chapters" making the-long-road.tlw; the chapters
// are checked with sqlite3 and through the back end's own text reader. A second import of the same
// file is refused in a dark window. While a creation runs (held at its first command by the test
// build's latch) the home page opens no project and says why; an import window refuses to create
// while the main window shows a project or another window's analysis runs. Screenshots land in
// TLW_E2E_SHOTS (or the run's temporary folder).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, skipWithoutFrontend as skip, sqlite, startApp } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));

describe('import window', { skip }, () => {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const docx = join(home.root, 'The Long Road.docx');
  const project = join(folder, 'the-long-road.tlw');
  const shots = process.env.TLW_E2E_SHOTS || join(home.root, 'shots');
  const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  let app;
  let mainHandle;
  // A window just opened may not have painted yet: two animation frames first.
  const shot = async (name) => {
    await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
    await app.screenshot(join(shots, `${name}.png`));
  };
  const texts = (selector, prop = 'textContent') =>
    app.execute(`return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e[${JSON.stringify(prop)}]);`);

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(shots, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
    execFileSync('python3', [join(here, '../fixtures/import/long_road.py'), home.root]);
    app = await startApp({ env: home.env });
    [mainHandle] = await app.windowHandles();
    await app.findByText('.empty', 'No manuscripts yet.');
  });
  after(() => app?.close());

  // Chooses the file in the "Import…" dialog and switches to the import window it opens.
  async function openImport() {
    const before = await app.windowHandles();
    assert.ok(!(await app.bridge('(t, a) => t.invoke("test_dialog_script", { answers: a })', [[{ paths: [docx] }]])).err);
    await app.clickText('button', 'Import…');
    let handles = before;
    while (handles.length === before.length) {
      handles = await app.windowHandles();
    }
    await app.switchTo(handles.find((h) => !before.includes(h)));
    await app.waitFor("return document.querySelectorAll('.preview .block').length === 12");
  }

  // The "＋ break here" button shows while the pointer is over its gap: the pointer goes there,
  // waits for the button and clicks it.
  async function clickGap(blockIndex) {
    const gap = `.gap[data-gap="${blockIndex}"]`;
    const r = await app.restingRect(gap);
    const [x, y] = [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
    const pointer = (actions) =>
      app.call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    await pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }]);
    await app.find(`${gap} button`);
    await pointer([
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ]);
    await app.call('DELETE', '/actions');
  }

  it('opens from "Import…" and shows the blocks with the detected breaks', async () => {
    await openImport();
    const requests = (await app.bridge('(t) => t.invoke("test_dialog_requests")')).ok;
    assert.deepEqual(
      { title: requests.at(-1).title, filters: requests.at(-1).filters },
      { title: 'Import manuscript', filters: [{ name: 'Manuscript', extensions: ['docx', 'odt', 'epub'] }] },
    );
    assert.equal(await app.execute('return document.title'), 'Import manuscript — TLW');
    assert.equal(await app.execute("return document.querySelector('.title-field').value"), 'The Long Road');
    assert.equal(await app.execute("return document.querySelector('.format').textContent"), 'docx');
    assert.equal(await app.execute("return document.querySelector('#import-method').value"), 'heading');
    assert.deepEqual(await texts('.break-title', 'value'), ['Chapter One', 'Chapter Two', 'Chapter Three']);
    assert.deepEqual(await texts('.source'), ['heading', 'heading', 'heading']);
    assert.equal((await texts('.import-bar .primary'))[0].trim(), 'Import 3 chapters');
    // Every chapter of the small file is short: the panel says so, one line each.
    assert.equal(await app.execute("return document.querySelector('.problems h2').textContent"), '⚠ 3 things to check');
    await shot('import-detected');
  });

  it('adds, removes and renames breaks', async () => {
    await clickGap(8);
    await app.waitFor("return document.querySelectorAll('.break-bar').length === 4");
    await app.click('.break-bar[data-break="10"] button.remove');
    await app.type('.break-bar[data-break="5"] input', 'The Second Day');
    assert.deepEqual(await texts('.break-title', 'value'), ['Chapter One', 'The Second Day', 'A new day']);
    assert.deepEqual(await texts('.source'), ['heading', 'heading', 'manual']);
    assert.equal(await app.execute("return document.querySelector('.count').textContent"), '3 chapters');
  });

  it('asks before another method drops the manual break, and keeps it when declined', async () => {
    await app.click('#import-method option[value="page_break"]');
    await app.findByText('.modal-box', 'Re-running detection will discard your manual edits. Continue?');
    await shot('import-method-question');
    await app.clickText('.modal-box button', 'Cancel');
    await app.waitFor("return !document.querySelector('.modal-box')");
    assert.equal(await app.execute("return document.querySelector('#import-method').value"), 'heading');
    assert.deepEqual(await texts('.source'), ['heading', 'heading', 'manual']);
  });

  it('zooms the preview with Ctrl and the wheel', async () => {
    const zoom = () => app.execute("return document.querySelector('.zoom').textContent");
    assert.equal(await zoom(), '85%');
    await app.execute(`const el = document.querySelector('.preview-scroll');
      for (const deltaY of [100, 100, -100, 100]) {
        el.dispatchEvent(new WheelEvent('wheel', { deltaY, ctrlKey: true, bubbles: true, cancelable: true }));
      }`);
    assert.equal(await zoom(), '75%');
    assert.equal(await app.execute("return getComputedStyle(document.querySelector('.preview')).fontSize"), '10.5px');
    await shot('import-edited');
  });

  it('creates the-long-road.tlw with one chapter per break, updates the home list and closes', async () => {
    await app.click('.import-bar .primary');
    let handles;
    do {
      handles = await app.windowHandles();
    } while (handles.length > 1);
    await app.switchTo(mainHandle);
    await app.waitFor("return [...document.querySelectorAll('.cards li')].some((li) => li.textContent.includes('the-long-road'))");
    assert.deepEqual(sqlite(project, 'SELECT title FROM books'), [{ title: 'The Long Road' }]);
    const rows = sqlite(project, 'SELECT id, title, deleted FROM chapters ORDER BY sort_order, id');
    assert.deepEqual(
      rows.map((r) => [r.title, r.deleted]),
      [
        ['Chapter One', 0],
        ['The Second Day', 0],
        ['A new day', 0],
      ],
    );
    const text = async (id) => (await app.bridge('(t, id) => t.invoke("test_chapter_text", { id })', [id])).ok;
    assert.deepEqual(
      [await text(rows[0].id), await text(rows[1].id), await text(rows[2].id)],
      [
        'It was a dark and stormy night on the long road north.\n\nThe carts had stopped at the ford, and nobody would say why.\n\nMara counted the lanterns twice and still came up one short.',
        'Chapter Two\n\nMorning came grey and slow over the marsh.\n\nThe drivers argued about the river until the sun was high.',
        'She walked on alone, under the rain, towards the hills.\n\nChapter Three\n\nThe end of the road was a gate, and the gate was open.',
      ],
    );
    await shot('import-home-after');
  });

  it('refuses a second import of the same title and keeps the window open, dark', async () => {
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    const settings = () => JSON.parse(readFileSync(settingsFile, 'utf8'));
    while (settings().themePreset !== 'dark') {
      await new Promise((r) => setTimeout(r, 50));
    }
    await app.clickText('.home-sidebar button', 'Projects');
    await openImport();
    await shot('import-dark');
    await app.click('.import-bar .primary');
    await app.findByText('.modal-box', 'Import failed: A project file named the-long-road.tlw already exists');
    await shot('import-dark-refused');
    await app.clickText('.modal-box button', 'OK');
    assert.equal((await app.windowHandles()).length, 2);
    assert.equal(sqlite(project, 'SELECT COUNT(*) AS n FROM chapters')[0].n, 3);
  });

  it('holds the home page while the import window creates its project', async () => {
    const importHandle = (await app.windowHandles()).find((h) => h !== mainHandle);
    await app.type('.title-field', 'The Held Road');
    // Every command waits behind this one until the latch opens: the creation stops at its first.
    await app.switchTo(mainHandle);
    assert.deepEqual(await app.bridge('(t) => { t.invoke("test_wait_latch"); return true; }'), { ok: true });
    await app.switchTo(importHandle);
    await app.click('.import-bar .primary');
    await app.switchTo(mainHandle);
    const held = 'A project is being imported. Projects can be opened again when it has finished.';
    await app.findByText('.run-notice', held);
    assert.equal(await app.execute("return document.querySelector('.home-main').inert"), true);
    await shot('import-held-dark');
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Default');
    await app.clickText('.home-sidebar button', 'Projects');
    await app.findByText('.run-notice', held);
    await shot('import-held-light');

    assert.deepEqual(await app.bridge('(t) => t.invoke("plugin:test|open_latch")'), { ok: null });
    await app.waitFor("return !document.querySelector('.run-notice') && !document.querySelector('.home-main').inert");
    await app.waitFor("return [...document.querySelectorAll('.cards li')].some((li) => li.textContent.includes('the-held-road'))");
    assert.equal((await app.windowHandles()).length, 1);
    assert.equal(sqlite(join(folder, 'the-held-road.tlw'), 'SELECT COUNT(*) AS n FROM chapters')[0].n, 3);
  });

  it('refuses to create while the main window shows a project or an analysis runs', async () => {
    await openImport();
    const importHandle = (await app.windowHandles()).find((h) => h !== mainHandle);
    await app.type('.title-field', 'The Third Road');
    await app.switchTo(mainHandle);
    await app.click('.project-card .open[href$="the-long-road.tlw"]');
    await app.find('.layout-shell a.back');
    await app.switchTo(importHandle);
    await app.click('.import-bar .primary');
    await app.findByText(
      '.modal-box',
      'A project is open in the main window. Go back to the manuscripts there, then import again.',
    );
    await shot('import-refused-project-open');
    await app.clickText('.modal-box button', 'OK');
    // An analysis announced by another window after this one opened.
    await app.switchTo(mainHandle);
    await app.bridge('(t) => t.emit("analysis-run-started", { filepath: "/x.tlw" })');
    await app.switchTo(importHandle);
    await app.click('.import-bar .primary');
    await app.findByText('.modal-box', 'An analysis is running. Projects can be opened again when it has finished.');
    await app.clickText('.modal-box button', 'OK');
    await app.switchTo(mainHandle);
    await app.bridge('(t) => t.emit("analysis-run-ended", { filepath: "/x.tlw" })');
    assert.equal(existsSync(join(folder, 'the-third-road.tlw')), false);
    assert.equal(sqlite(project, 'SELECT COUNT(*) AS n FROM chapters')[0].n, 3);
    assert.equal((await app.windowHandles()).length, 2);
  });
});
