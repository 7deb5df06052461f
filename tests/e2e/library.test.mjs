// The comparative library pages in the real executable: the home page's Comparative Works view with
// the bundled works, a manuscript added through the dialog and analysed in the analyse window, saved
// into the user library (one row however often it is saved), removed with two clicks, and a
// manuscript whose chapter cannot be read, stored with each analysis's error. Rows are confirmed in
// famous_books_user.db with sqlite3. Screenshots land in TLW_E2E_SHOTS (or the run's temporary folder).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chapterBytes } from '../fixtures/ydoc/chapter-bytes.mjs';
import { ENTER, freshHome, skipWithoutFrontend as skip, sqlite, sqliteWrite, startApp, until } from './driver.mjs';

const KEYS = ['chapter', 'pacing', 'readability', 'paragraphs', 'adverbs', 'weakwords', 'frequency'];
const DARK = {
  '--tlw-bg-warm': '#1c1a18', '--tlw-bg': '#26231f', '--tlw-paper': '#211e1b', '--tlw-bg-sidebar': '#211f1c',
  '--tlw-bg-active': '#34302b', '--tlw-bg-hover': '#2e2a26', '--tlw-text': '#ece7df', '--tlw-text-secondary': '#b3aa9e',
  '--tlw-text-muted': '#847c70', '--tlw-accent': '#5aa392', '--tlw-accent-light': '#243a35', '--tlw-danger': '#d97770',
  '--tlw-border': '#3a352f', '--tlw-border-light': '#2e2a26',
};

const text = (t) => ({ type: 'text', text: t });
const p = (t) => ({ type: 'paragraph', content: [text(t)] });
const CHAPTERS = [
  [
    p('The harbour woke slowly. Gulls argued over the nets, and the tide pulled at the ropes.'),
    p('"You are late," said Mara quietly. "The boats left an hour ago."'),
    p('Tom shrugged. He had walked the long way, past the chapel and the old mill, because the road was flooded.'),
  ],
  [
    p('By noon the fog had lifted. The boats came back heavy, and the market filled with voices.'),
    p('"Fish for supper," Mara said happily. The tide turned. The tide always turned.'),
  ],
];

describe('comparative library pages', { skip }, () => {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
  const userDb = join(dataDir, 'famous_books_user.db');
  const shots = process.env.TLW_E2E_SHOTS || join(home.root, 'shots');
  let app;
  let mainHandle;
  const texts = (selector) =>
    app.execute(`return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent.trim().replace(/\\s+/g, ' '));`);
  const rows = () => sqlite(userDb, 'SELECT title, source, word_count, analyses_json FROM famous_books ORDER BY id');
  const shot = async (name) => {
    await app.settled();
    await app.screenshot(join(shots, `${name}.png`));
  };
  const dark = (on) =>
    app.execute(
      `for (const [k, v] of Object.entries(arguments[0])) { if (arguments[1]) document.documentElement.style.setProperty(k, v); else document.documentElement.style.removeProperty(k); } return true;`,
      [DARK, on],
    );
  const messages = async () =>
    (await app.bridge('(t) => t.invoke("test_dialog_requests")')).ok.filter((r) => r.dialog === 'message').map((r) => r.message);

  async function createProject(name) {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `${name}${ENTER}`);
    await app.find('.prose-editor');
    // Away from the editor, so no open chapter is saved over the planted ones.
    const file = name.toLowerCase();
    await app.call('POST', '/url', { url: `tlw-app://localhost/project/${file}.tlw/kanban` });
    await app.find('button[title="Export manuscript"]');
    return join(folder, `${file}.tlw`);
  }

  async function openView() {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-shell button', 'Comparative Works');
    await app.find('.works .work');
  }

  /** Adds a manuscript through the dialog and switches to the analyse window it opens. */
  async function analyse(displayTitle) {
    const before = new Set(await app.windowHandles());
    await app.clickText('button', '+ Add A Book I Own');
    await app.find('[role="dialog"] .choice');
    await app.clickText('[role="dialog"] .choice .name', displayTitle);
    const handle = await until(async () => (await app.windowHandles()).find((h) => !before.has(h)));
    await app.switchTo(handle);
    await app.waitFor("return document.querySelectorAll('details.raw').length === 7 || document.querySelector('.run-error')", 20_000);
    return handle;
  }

  async function closeAnalyse() {
    await app.clickText('.top-bar button', 'Close');
    await app.switchTo(mainHandle);
  }

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(shots, { recursive: true });
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
    [mainHandle] = await app.windowHandles();
    await createProject('Harbour');
    const [first] = (await app.bridge('(t) => t.invoke("get_chapters_meta")')).ok;
    const second = (await app.bridge('(t) => t.invoke("add_chapter", { title: "Noon" })')).ok;
    for (const [id, content] of [[first.id, CHAPTERS[0]], [second, CHAPTERS[1]]]) {
      const r = await app.bridge('(t, id, content) => t.invoke("update_chapter_content", { id, content })', [id, chapterBytes(content)]);
      assert.ok(!r.err, r.err);
    }
    const broken = await createProject('Broken');
    sqliteWrite(broken, "UPDATE chapters SET content = x'ff00ff00deadbeef'");
  });
  after(() => app?.close());

  it('lists the six bundled works under the texts of the view', async () => {
    await openView();
    assert.equal(await app.execute("return document.querySelector('.view h1').textContent"), 'Comparative Works');
    const works = await texts('.works .work');
    assert.equal(works.length, 6);
    assert.deepEqual(await texts('.works .badge'), Array(6).fill('Bundled'));
    assert.ok(works.every((w) => / — /.test(w)), works.join('|'));
    await shot('library-view');
    await dark(true);
    await shot('library-view-dark');
    await dark(false);
  });

  it('adds a manuscript through the dialog, runs the seven steps and saves it once however often', async () => {
    await app.clickText('button', '+ Add A Book I Own');
    assert.deepEqual((await texts('[role="dialog"] .choice .file')).sort(), ['broken.tlw', 'harbour.tlw']);
    await shot('library-add-dialog');
    await app.click('[role="dialog"] button[aria-label="Close"], [role="dialog"] header button');
    await app.waitFor("return !document.querySelector('[role=\"dialog\"]')");

    // The manuscript is offered, analysed and saved under its book's title as the author typed it.
    await analyse('Harbour');
    assert.equal(await app.execute('return document.title'), 'Analyse — Harbour');
    // The title bar names the book (harbour.tlw holds the book "Harbour"), as the title field does.
    assert.equal((await app.bridge('(t) => t.invoke("plugin:window|title")')).ok, 'Analyse — Harbour');
    // ... and follows the title field as the author edits it.
    const titleField = 'input[placeholder="Book title…"]';
    await app.type(titleField, 'Harbour Lights');
    await until(async () => (await app.bridge('(t) => t.invoke("plugin:window|title")')).ok === 'Analyse — Harbour Lights');
    await app.type(titleField, 'Harbour');
    await until(async () => (await app.bridge('(t) => t.invoke("plugin:window|title")')).ok === 'Analyse — Harbour');
    const metrics = await texts('.metric');
    assert.equal(metrics.length, 3);
    assert.match(metrics[0], /^2 Chapters$/);
    assert.deepEqual(
      (await texts('details.raw summary')).map((s) => s.match(/\((\w+)\)$/)[1]),
      KEYS,
    );
    await app.execute("document.querySelector('details.raw').open = true; return true;");
    await shot('analyse-done');
    await dark(true);
    await shot('analyse-done-dark');
    await dark(false);

    await app.type('input[placeholder="Author (optional)"]', 'A. Writer');
    await app.clickText('.top-bar button', 'Save to my library');
    await until(async () => (await messages()).length >= 1);
    assert.deepEqual(await messages(), ['Saved "Harbour" to your comparison library.']);
    let saved = rows();
    assert.equal(saved.length, 1);
    assert.deepEqual([saved[0].title, saved[0].source], ['Harbour', 'harbour.tlw']);
    assert.deepEqual(Object.keys(JSON.parse(saved[0].analyses_json)), KEYS);
    await closeAnalyse();

    await app.waitFor("return document.querySelectorAll('.works .work').length === 7");
    const own = (await texts('.works .work')).find((w) => w.includes('Yours'));
    assert.match(own, /^Harbour — A\. Writer Yours × Derived statistics from your own manuscript \(\d+ words\)\. Stored locally on this machine only\.$/);
    assert.ok(own.includes(`(${saved[0].word_count} words)`), own);

    await analyse('Harbour');
    await app.clickText('.top-bar button', 'Save to my library');
    await until(async () => (await messages()).length >= 2);
    saved = rows();
    assert.equal(saved.length, 1, 'saving the same manuscript again keeps one row');
    assert.equal(saved[0].title, 'Harbour');
    await closeAnalyse();
  });

  it('stores the error of every analysis for a manuscript whose chapter cannot be read', async () => {
    await analyse('Broken');
    await app.clickText('.top-bar button', 'Save to my library');
    await until(() => rows().length >= 2);
    const stored = JSON.parse(rows()[1].analyses_json);
    assert.deepEqual(Object.keys(stored), KEYS);
    for (const key of KEYS) {
      assert.deepEqual(Object.keys(stored[key]), ['error'], key);
    }
    await closeAnalyse();
  });

  it('holds the home page while an analysis runs', async () => {
    await app.bridge('(t) => t.emit("analysis-run-started", { filepath: "/x.tlw" })');
    await app.find('.run-notice');
    assert.equal(await app.execute("return document.querySelector('.home-main').inert"), true);
    await shot('library-run-held');
    await app.bridge('(t) => t.emit("analysis-run-ended", { filepath: "/x.tlw" })');
    await app.waitFor("return !document.querySelector('.run-notice') && !document.querySelector('.home-main').inert");
  });

  it('removes an own book with two clicks', async () => {
    await app.waitFor("return document.querySelectorAll('.works .work').length === 8");
    await app.click('.works .remove');
    assert.equal(await app.execute("return document.querySelector('.works .remove').textContent.trim()"), 'Remove?');
    await shot('library-remove-armed');
    await app.click('.works .remove.armed');
    await app.waitFor("return document.querySelectorAll('.works .work').length === 7");
    assert.equal(rows().length, 1);
  });
});
