// Switching projects in one window of the real executable: nothing of one project reaches another.
// Two manuscripts, "alpha" and "beta", in one projects folder; the window goes between them through
// the home page as an author does (no reloads), with panels open and edits waiting for their save.
// The project files are read with sqlite3; the page's log is kept in the page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { projectHome, skipWithoutFrontend as skip, sqlite, startApp, until } from './driver.mjs';

const TAB = '\uE004';
const BACKSPACE = '\uE003';
const { home, folder, project: alpha, writeSettings } = projectHome('alpha.tlw');
const beta = join(folder, 'beta.tlw');
const panel = '.right-panel .entities-panel';

/** Every row of every table but the writing logs, table by table, as JSON lines. */
function tables(file) {
  const names = sqlite(file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name").map((r) => r.name);
  return Object.fromEntries(names.map((n) => [n, sqlite(file, `SELECT * FROM "${n}"`).map((r) => JSON.stringify(r)).sort()]));
}

/** The tables whose rows differ between two readings. */
function changedTables(before, after) {
  return Object.keys({ ...before, ...after })
    .filter((t) => JSON.stringify(before[t]) !== JSON.stringify(after[t]))
    .sort();
}

const setting = (file, key) => sqlite(file, `SELECT value FROM project_settings WHERE key = '${key}'`)[0]?.value ?? null;
const names = (file) => sqlite(file, 'SELECT name FROM entities ORDER BY id').map((r) => r.name);

describe('switching projects in the main window', { skip }, () => {
  let app;
  const ids = {};

  /** The page's console lines, kept in the page from the start (the window is never reloaded). */
  const logLines = () => app.execute('return window.__switchLog ?? [];');

  async function goHome() {
    await app.click('a.back');
    await app.find('.project-card');
  }

  async function open(name) {
    await app.waitFor(`return [...document.querySelectorAll('.project-card')].some((c) => c.textContent.includes('${name}.tlw'))`);
    await app.execute(
      `[...document.querySelectorAll('.project-card')].find((c) => c.textContent.includes('${name}.tlw')).querySelector('a.open').click(); return true;`,
    );
    // The frame shows the book's title, which is the name typed at creation ("Alpha" for alpha.tlw).
    await app.waitFor(`return document.querySelector('.project-title')?.textContent.toLowerCase() === '${name}'`, 20_000);
  }

  async function section(label) {
    await app.clickText('.nav-tabs-tlw a.tab', label);
  }

  /** The Entities tab of the side panel; not chosen again when it shows (that returns it to its list). */
  async function entitiesTab() {
    await app.find('.prose-editor', 20_000);
    if (!(await app.execute(`return !!document.querySelector('${panel}')`))) {
      await app.clickText('.right-panel .pt-tab', 'Entities');
    }
    await app.find(`${panel}`);
  }

  async function openEntity(name) {
    const nameField = `${panel} .entity-view input[aria-label="Name"]`;
    const shown = await app.execute(`return document.querySelector('${nameField}')?.value ?? null`);
    if (shown === name) {
      return;
    }
    if (shown !== null) {
      await app.clickText(`${panel} .ep-back`, 'List');
    }
    await app.clickText(`${panel} .ep-row .name`, name);
    await app.waitFor(`return document.querySelector('${panel} .entity-view input[aria-label="Name"]')?.value === ${JSON.stringify(name)}`);
  }

  /** The names the entities panel lists (or shows open). */
  const shownEntities = () =>
    app.execute(
      `return [...document.querySelectorAll('${panel} .ep-row .name, ${panel} .entity-view input[aria-label="Name"]')]
         .map((e) => e.value ?? e.textContent.trim());`,
    );

  before(async () => {
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.setSize(1500, 900);
    await app.execute(
      `window.__switchLog = [];
       for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
         const plain = console[level].bind(console);
         console[level] = (...args) => { window.__switchLog.push(args.map(String).join(' ')); plain(...args); };
       }
       return true;`,
    );
    // Beta first, with its two entities; then alpha with everything the tour opens.
    await app.newManuscript('Beta');
    for (const name of ['Anne', 'Tom']) {
      await app.invoke('create_entity', { name, entityType: 'character', description: '', color: null });
    }
    await goHome();
    await app.newManuscript('Alpha');
    ids.elizabeth = await app.invoke('create_entity', { name: 'Elizabeth', entityType: 'character', description: 'second daughter', color: null });
    ids.chart = await app.invoke('create_flowchart', { name: 'Longbourn plot' });
    ids.tree = await app.invoke('create_family_tree', { name: 'Bennets' });
    const column = await app.invoke('add_kanban_column', { title: 'Ideas' });
    ids.card = await app.invoke('add_kanban_card', { columnId: column, title: '', description: 'Ball at Netherfield' });
    ids.chapter = sqlite(alpha, 'SELECT id FROM chapters ORDER BY id')[0].id;
    await goHome();
  });

  after(() => app?.close());

  it('an entity open in one project is not shown, nor renamed, in the next', async () => {
    // 1. In alpha, Elizabeth open in the Entities tab.
    await open('alpha');
    await entitiesTab();
    await openEntity('Elizabeth');
    // 2. Home, then beta: its panel shows its own entities only.
    await goHome();
    await open('beta');
    await entitiesTab();
    await app.waitFor(`return document.querySelectorAll('${panel} .ep-row').length === 2 || !!document.querySelector('${panel} .entity-view')`);
    const inBeta = await shownEntities();
    assert.ok(!inBeta.includes('Elizabeth'), `beta shows ${inBeta}`);
    assert.equal(await app.execute(`return [...document.querySelectorAll('${panel} button')].some((b) => b.textContent.includes('Delete Entity'))`), false);
    // 3. Tom open in beta; back to alpha.
    await openEntity('Tom');
    await goHome();
    await open('alpha');
    await entitiesTab();
    await app.waitFor(`return document.querySelectorAll('${panel} .ep-row').length === 1 || !!document.querySelector('${panel} .entity-view input[aria-label="Name"]')`);
    const inAlpha = await shownEntities();
    assert.deepEqual(inAlpha, ['Elizabeth']);
    // 4. A space typed and taken back in the name field, then Tab: Elizabeth stays Elizabeth.
    if (!(await app.execute(`return !!document.querySelector('${panel} .entity-view')`))) {
      await openEntity('Elizabeth');
    }
    await app.click(`${panel} .entity-view input[aria-label="Name"]`);
    await app.keys(` ${BACKSPACE}${TAB}`);
    await app.waitFor(`return document.activeElement?.getAttribute('aria-label') !== 'Name'`);
    assert.deepEqual(await app.invoke('get_entities', {}).then((list) => list.map((e) => [e.id, e.name])), [[ids.elizabeth, 'Elizabeth']]);
    assert.deepEqual(names(alpha), ['Elizabeth']);
    assert.deepEqual(names(beta), ['Anne', 'Tom']);
    await goHome();
  });

  it('edits waiting for their save reach their own project, and the next project shows none of them', async () => {
    const alphaBefore = tables(alpha);
    const betaBefore = tables(beta);
    await open('alpha');

    // The editor: Elizabeth open, a sentence typed into the chapter and a line into the jot pad,
    // both inside their save delay when the window goes home.
    await entitiesTab();
    await openEntity('Elizabeth');
    await app.click('.prose-editor');
    await app.insertText('It is a truth universally acknowledged.');
    await app.clickText('.right-panel .pt-tab', 'Notes');
    await app.clickText('.notes-panel button.view', 'Jot Pad');
    await app.click('.jot-editor');
    await app.insertText('Buy ribbons');
    await goHome();
    await open('beta');
    await entitiesTab();
    assert.ok(!(await shownEntities()).includes('Elizabeth'));
    assert.equal(await app.execute("return document.querySelector('.prose-editor')?.textContent.includes('universally') ?? false"), false);
    await app.shot('switch-beta-editor-after-alpha');
    await goHome();

    // The flow chart: a card added, its save still waiting.
    await open('alpha');
    await section('Flow Charts');
    await app.clickText('.fc-switch button', 'Freeform');
    await app.findByText('.picker span', 'Longbourn plot');
    await app.find('.svelte-flow');
    await app.clickText('.fc-toolbar button', 'Add Card');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 1");
    await goHome();
    await open('beta');
    await section('Flow Charts');
    await app.find('.fc-switch');
    await app.clickText('.fc-switch button', 'Freeform');
    await app.findByText('.fc-empty button', 'Create your first chart');
    assert.equal(await app.execute("return document.body.textContent.includes('Longbourn')"), false);
    await app.shot('switch-beta-charts-after-alpha');
    await app.clickText('.fc-switch button', 'Family Tree');
    await app.findByText('.ft-empty button', 'Create your first tree');
    await app.shot('switch-beta-trees-after-alpha');
    await goHome();

    // The family tree and the kanban board of alpha, open when the window goes home.
    await open('alpha');
    await section('Flow Charts');
    await app.clickText('.fc-switch button', 'Family Tree');
    await app.findByText('.fc-header .picker span', 'Bennets');
    await section('Kanban');
    // The board chosen before the page read its stored one would be set back: choose until it holds.
    await until(() =>
      app.execute(
        `const freeform = document.querySelector('.kanban .toggle button:nth-child(3)');
         if (freeform && !freeform.classList.contains('active')) freeform.click();
         return [...document.querySelectorAll('.kb-card .text')].some((e) => e.textContent.includes('Ball at Netherfield'));`,
      ),
    );
    await goHome();
    await open('beta');
    await section('Kanban');
    // Beta keeps its own board choice: its first board, not alpha's freeform one.
    await app.waitFor("return document.querySelector('.kanban .toggle button:nth-child(1)')?.classList.contains('active')");
    await until(() =>
      app.execute(
        `const freeform = document.querySelector('.kanban .toggle button:nth-child(3)');
         if (freeform && !freeform.classList.contains('active')) freeform.click();
         return freeform?.classList.contains('active') && !!document.querySelector('.kanban .kb-column, .kanban .add-column');`,
      ),
    );
    assert.equal(await app.execute("return document.body.textContent.includes('Netherfield')"), false);
    await app.shot('switch-beta-kanban-after-alpha');
    await goHome();

    // Back in alpha every edit is there, in the page and in the file.
    await open('alpha');
    await app.find('.prose-editor', 20_000);
    await app.waitFor("return document.querySelector('.prose-editor').textContent.includes('universally acknowledged')");
    await until(() => (setting(alpha, 'jot_pad') ?? '').includes('Buy ribbons'));
    await app.shot('switch-alpha-again');
    const chart = JSON.parse(sqlite(alpha, `SELECT data FROM flowcharts WHERE id = ${ids.chart}`)[0].data);
    assert.equal(chart.nodes.length, 1);

    // Alpha's file changed only where the tour edited it; beta's holds nothing of alpha.
    const alphaAfter = tables(alpha);
    const betaAfter = tables(beta);
    const allowed = ['chapters', 'daily_stats', 'flowcharts', 'project_settings', 'writing_activity', 'writing_settings'];
    assert.deepEqual(changedTables(alphaBefore, alphaAfter).filter((t) => !allowed.includes(t)), []);
    assert.deepEqual(changedTables(betaBefore, betaAfter).filter((t) => t !== 'project_settings'), []);
    const betaText = JSON.stringify(betaAfter);
    for (const word of ['Elizabeth', 'universally', 'ribbons', 'Longbourn', 'Bennets', 'Netherfield']) {
      assert.ok(!betaText.includes(word), `beta's file holds "${word}"`);
    }
    assert.deepEqual(names(beta), ['Anne', 'Tom']);
    assert.deepEqual(names(alpha), ['Elizabeth']);
    await goHome();
  });

  it('closes the analysis windows of alpha before beta opens', async () => {
    await open('alpha');
    const label = `pacing-${Date.now()}`;
    const opened = await app.bridge('(t, label) => t.openWindow(label, { url: "/pacing", title: "Pacing Analysis" })', [label]);
    assert.ok(!('err' in opened), JSON.stringify(opened));
    const windows = async () => (await app.bridge('(t) => t.invoke("plugin:window|get_all_windows")')).ok ?? [];
    await until(async () => (await windows()).includes(label));
    await goHome();
    await open('beta');
    await until(async () => !(await windows()).includes(label));
    await goHome();
  });

  it('logged no failure for want of an open project', async () => {
    const lines = await logLines();
    assert.deepEqual(lines.filter((l) => l.includes('No project open')), []);
    assert.deepEqual(lines.filter((l) => l.includes('[project]')), []);
  });
});
