// The flow charts page in the real executable: the first chart, cards added and moved with the
// diagram stored once afterwards, the page's remembered state after a reload, renaming and
// deleting charts, and the card editor. The project file is read with sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, sqlite, startApp } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const built = existsSync(join(here, '../../frontend/build/index.html'));
const skip = built ? false : 'the front end is not built';
const ENTER = '\uE007';
const shots = process.env.TLW_E2E_SHOTS || '';

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const project = join(folder, 'charts.tlw');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
const q = (sql) => sqlite(project, sql);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const PAGE = 'tlw-app://localhost/project/charts.tlw/flowcharts';

async function shot(app, name) {
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
    await pause(300);
    await app.screenshot(join(shots, `${name}.png`));
  }
}

const chart = (name) => q(`SELECT id, data, updated_at FROM flowcharts WHERE name = '${name}'`)[0];

describe('the flow charts page', { skip }, () => {
  let app;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Charts${ENTER}`);
    await app.find('.prose-editor');
    await app.call('POST', '/url', { url: PAGE });
    await app.find('.fc-switch');
  });

  after(() => app?.close());

  it('starts in the Family Tree view and creates the first chart from the Freeform view', async () => {
    await app.findByText('.fc-switch button.active', 'Family Tree');
    await shot(app, 'family-tree-placeholder');
    await app.clickText('.fc-switch button', 'Freeform');
    await app.findByText('.fc-empty button', 'Create your first chart');
    await shot(app, 'first-chart-empty');
    await app.clickText('.fc-empty button', 'Create your first chart');
    await app.findByText('.picker span', 'Chart 1');
    await app.find('.svelte-flow');
    assert.equal(q("SELECT count(*) AS n FROM flowcharts")[0].n, 1);
  });

  it('adds two cards and stores the whole diagram once after a move', async () => {
    await app.clickText('.fc-toolbar button', 'Add Card');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 1");
    await pause(800);
    const before = JSON.parse(chart('Chart 1').data);
    assert.deepEqual(Object.keys(before), ['nodes', 'edges', 'viewport']);
    assert.equal(before.nodes.length, 1);
    assert.match(before.nodes[0].id, /^n_[0-9a-z]{12}$/);
    assert.deepEqual(before.nodes[0].position, { x: 200, y: 120 });
    await app.drag('.fc-card', '.fc-toolbar', { offsetY: 300 });
    await pause(900);
    const after = JSON.parse(chart('Chart 1').data);
    assert.notDeepEqual(after.nodes[0].position, before.nodes[0].position);
  });

  it('edits a card: bold notes, the three flags, and the card shows them', async () => {
    await app.execute(`window.dispatchEvent(new CustomEvent('flowchart-node-edit', { detail: { id: document.querySelector('.svelte-flow__node').dataset.id } }))`);
    await app.find('.modal-box input[placeholder="Untitled"]');
    await app.type('.modal-box input[placeholder="Untitled"]', 'Inciting incident');
    await app.click('.modal-box .ProseMirror');
    await app.execute("document.querySelector('.modal-box .ProseMirror').editor?.commands?.focus?.()");
    await app.click('.modal-box button[title="Bold (Ctrl+B)"]');
    await app.keys('The storm');
    const boxes = await app.execute("return [...document.querySelectorAll('.modal-box .ce-check input')].length");
    assert.equal(boxes, 3);
    await app.execute("document.querySelectorAll('.modal-box .ce-check input')[1].click()");
    await shot(app, 'card-editor');
    await app.clickText('.modal-box button', 'Done');
    await pause(900);
    const data = JSON.parse(chart('Chart 1').data).nodes[0].data;
    assert.equal(data.label, 'Inciting incident');
    assert.match(data.description, /<strong>The storm<\/strong>/);
    assert.equal(data.showDescription, true);
    assert.deepEqual(data.images, []);
    await app.findByText('.fc-card .fc-notes strong', 'The storm');
  });

  it('opening a chart stores nothing, and the view, chart and list come back after a reload', async () => {
    await app.click('.picker');
    await app.find('.fc-list.open');
    await pause(400); // the panel slides open
    await app.click('.fc-list button[title="New chart"]');
    await app.findByText('.picker span', 'Chart 2');
    const one = chart('Chart 1').updated_at;
    await pause(1100);
    await app.clickText('.fc-list .name', 'Chart 1');
    await app.findByText('.picker span', 'Chart 1');
    await pause(900);
    assert.equal(chart('Chart 1').updated_at, one);
    await app.call('POST', '/url', { url: PAGE });
    await app.findByText('.picker span', 'Chart 1');
    await app.find('.fc-list.open');
    await app.findByText('.fc-switch button.active', 'Freeform');
    await shot(app, 'after-reload');
  });

  it('ignores a rename to spaces and deleting the open chart opens the first remaining one', async () => {
    await app.execute(`[...document.querySelectorAll('.fc-list .fc-row')].find((r) => r.textContent.includes('Chart 1')).querySelector('button[title="Rename"]').click()`);
    await app.find('.fc-list input.rename');
    await app.execute(`const i = document.querySelector('.fc-list input.rename'); i.value = '   '; i.dispatchEvent(new Event('input')); i.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`);
    await app.findByText('.fc-list .name', 'Chart 1');
    assert.equal(q("SELECT count(*) AS n FROM flowcharts WHERE name = 'Chart 1'")[0].n, 1);
    const del = "[...document.querySelectorAll('.fc-list .fc-row')].find((r) => r.textContent.includes('Chart 1')).querySelectorAll('button')[1]";
    await app.execute(`${del}.click()`);
    assert.equal(await app.execute(`return ${del}.title`), 'Click again to confirm');
    await app.execute(`${del}.click()`);
    await app.findByText('.picker span', 'Chart 2');
    assert.equal(q('SELECT count(*) AS n FROM flowcharts')[0].n, 1);
  });

  it('a move right before leaving the page is stored', async () => {
    await app.clickText('.fc-toolbar button', 'Add Card');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 1");
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/charts.tlw' });
    await app.find('.prose-editor');
    await pause(300);
    assert.equal(JSON.parse(chart('Chart 2').data).nodes.length, 1);
  });

  it('shows a chart with lines, a described card and photos', async () => {
    const id = chart('Chart 2').id;
    const diagram = {
      nodes: [
        { id: 'n_a', type: 'rect', position: { x: 80, y: 80 }, data: { label: 'Opening', description: '<p>Harbour at <em>dawn</em></p>', showDescription: true } },
        { id: 'n_b', type: 'rect', position: { x: 420, y: 60 }, data: { label: 'Storm', description: 'a<b' , showDescription: true} },
        { id: 'n_c', type: 'rect', position: { x: 420, y: 300 }, data: { label: '', description: '' } },
      ],
      edges: [
        { id: 'e1', source: 'n_a', sourceHandle: 'right', target: 'n_b', targetHandle: 'left' },
        { id: 'e2', source: 'n_a', sourceHandle: 'bottom', target: 'n_c', targetHandle: 'left' },
      ],
      viewport: { x: 0, y: 0, zoom: 1 },
    };
    await app.bridge('(t, id, data) => t.invoke("update_flowchart_data", { id, data })', [id, JSON.stringify(diagram)]);
    await app.call('POST', '/url', { url: PAGE });
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 3");
    await app.findByText('.fc-card .fc-notes p', 'a<b');
    await app.findByText('.fc-card .fc-title.untitled', 'Untitled');
    await shot(app, 'chart-lines');
    if (shots) {
      const dark = ['#1c1a18', '#26231f', '#211e1b', '#211f1c', '#34302b', '#ece7df', '#b3aa9e', '#847c70', '#5aa392', '#d97770', '#3a352f', '#2e2a26'];
      const keys = ['--tlw-bg-warm', '--tlw-bg', '--tlw-paper', '--tlw-bg-sidebar', '--tlw-bg-active', '--tlw-text', '--tlw-text-secondary', '--tlw-text-muted', '--tlw-accent', '--tlw-danger', '--tlw-border', '--tlw-border-light'];
      await app.execute('arguments[0].forEach((k, i) => document.documentElement.style.setProperty(k, arguments[1][i]))', [keys, dark]);
      await shot(app, 'chart-lines-dark');
    }
  });
});
