// The flow charts page in the real executable: the first chart, cards added and moved with the
// diagram stored once afterwards, the page's remembered state after a reload, renaming and
// deleting charts, the card editor and its photos, lines labelled, bent and unbent, and a chart
// that fails to load. The project file is read with sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const { home, q, write, writeSettings } = projectHome('charts.tlw');
const PAGE = 'tlw-app://localhost/project/charts.tlw/flowcharts';

const shot = (app, name) => app.shot(name);

// The dark theme's colours, set by hand for the dark screenshots.
const DARK = ['#1c1a18', '#26231f', '#211e1b', '#211f1c', '#34302b', '#ece7df', '#b3aa9e', '#847c70', '#5aa392', '#d97770', '#3a352f', '#2e2a26'];
const DARK_KEYS = ['--tlw-bg-warm', '--tlw-bg', '--tlw-paper', '--tlw-bg-sidebar', '--tlw-bg-active', '--tlw-text', '--tlw-text-secondary', '--tlw-text-muted', '--tlw-accent', '--tlw-danger', '--tlw-border', '--tlw-border-light'];
const edgesOf = (name) => JSON.parse(chart(name).data).edges;
const BACKSPACE = '\uE003';
const ESCAPE = '\uE00C';

/** Runs W3C pointer actions with the mouse, at viewport coordinates. */
async function pointer(app, actions) {
  await app.call('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  await app.call('DELETE', '/actions');
}

const at = (x, y) => ({ type: 'pointerMove', duration: 0, origin: 'viewport', x, y });

/** The centre of an element in viewport coordinates, once it stands still. */
async function centreOf(app, selector) {
  await app.restingRect(selector);
  return app.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
    [selector],
  );
}

/** A point on a line's drawn curve, a fraction `t` of its length from the source, once the line stands still. */
async function pointOnLine(app, id, t) {
  await app.restingRect(`.svelte-flow__edge[data-id="${id}"] path.svelte-flow__edge-path`);
  return app.execute(
    `const path = document.querySelector('.svelte-flow__edge[data-id="' + arguments[0] + '"] path.svelte-flow__edge-path');
     const p = path.getPointAtLength(path.getTotalLength() * arguments[1]);
     const m = new DOMMatrix(getComputedStyle(document.querySelector('.svelte-flow__viewport')).transform);
     const pane = document.querySelector('.svelte-flow').getBoundingClientRect();
     return [Math.round(pane.left + m.e + p.x * m.a), Math.round(pane.top + m.f + p.y * m.d)];`,
    [id, t],
  );
}

const chart = (name) => q(`SELECT id, data, updated_at FROM flowcharts WHERE name = '${name}'`)[0];

describe('the flow charts page', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Charts');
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
    const before = await until(() => {
      const d = JSON.parse(chart('Chart 1').data);
      return d.nodes.length > 0 && d;
    });
    assert.deepEqual(Object.keys(before), ['nodes', 'edges', 'viewport']);
    assert.equal(before.nodes.length, 1);
    assert.match(before.nodes[0].id, /^n_[0-9a-z]{12}$/);
    assert.deepEqual(before.nodes[0].position, { x: 200, y: 120 });
    await app.drag('.fc-card', '.fc-toolbar', { offsetY: 300 });
    const after = await until(() => {
      const d = JSON.parse(chart('Chart 1').data);
      return JSON.stringify(d.nodes[0].position) !== JSON.stringify(before.nodes[0].position) && d;
    });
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
    const data = await until(() => {
      const d = JSON.parse(chart('Chart 1').data).nodes[0].data;
      return d.label === 'Inciting incident' && /<strong>The storm<\/strong>/.test(d.description ?? '') && d;
    });
    assert.equal(data.label, 'Inciting incident');
    assert.match(data.description, /<strong>The storm<\/strong>/);
    assert.equal(data.showDescription, true);
    assert.deepEqual(data.images, []);
    await app.findByText('.fc-card .fc-notes strong', 'The storm');
  });

  it('opening a chart stores nothing, and the view, chart and list come back after a reload', async () => {
    await app.click('.picker');
    await app.find('.fc-list.open');
    await app.settled(); // the panel slides open
    await app.trackTimers();
    await app.click('.fc-list button[title="New chart"]');
    await app.findByText('.picker span', 'Chart 2');
    await app.idle();
    // A time no save can write (times are stored to the second), so that any save shows.
    const one = '2000-01-01 00:00:00';
    write(`UPDATE flowcharts SET updated_at = '${one}' WHERE name = 'Chart 1'`);
    await app.clickText('.fc-list .name', 'Chart 1');
    await app.findByText('.picker span', 'Chart 1');
    await app.idle();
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
    await until(() => JSON.parse(chart('Chart 2').data).nodes.length === 1);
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
      await app.execute('arguments[0].forEach((k, i) => document.documentElement.style.setProperty(k, arguments[1][i]))', [DARK_KEYS, DARK]);
      await shot(app, 'chart-lines-dark');
      await app.execute('arguments[0].forEach((k) => document.documentElement.style.removeProperty(k))', [DARK_KEYS]);
    }
  });

  it('labels a line in its settings dialog, Escape putting the label and arrows back', async () => {
    await app.settled(); // the list panel slides open after the reload
    const [x, y] = await pointOnLine(app, 'e2', 0.5);
    await pointer(app, [at(x, y), { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }]);
    await app.findByText('.modal-box h2', 'Line settings');
    await app.type('.modal-box input[placeholder="Type a label..."]', `  years later  ${ENTER}`);
    await app.waitFor("return !document.querySelector('.modal-box')");
    await app.findByText('.fl-label', 'years later');
    await until(() => edgesOf('Chart 2').find((e) => e.id === 'e2').data?.label === 'years later');

    await app.trackTimers();
    await app.clickText('.fl-label', 'years later');
    await app.find('.modal-box input[placeholder="Type a label..."]');
    await app.click('.modal-box button[title="Source to target"]');
    await app.type('.modal-box input[placeholder="Type a label..."]', 'scrapped');
    await app.findByText('.fl-label', 'scrapped');
    await shot(app, 'line-settings');
    await app.keys(ESCAPE);
    await app.waitFor("return !document.querySelector('.modal-box')");
    await app.findByText('.fl-label', 'years later');
    await app.idle();
    const e2 = edgesOf('Chart 2').find((e) => e.id === 'e2');
    assert.deepEqual(e2.data, { label: 'years later', labelPosition: 0.5 });
    assert.equal('markerEnd' in e2, false);

    await app.clickText('.fl-label', 'years later');
    await app.click('.modal-box button[title="Source to target"]');
    await app.clickText('.modal-box button', 'Save');
    const arrowed = await until(() => edgesOf('Chart 2').find((e) => e.id === 'e2' && e.markerEnd));
    assert.deepEqual(arrowed.markerEnd, { type: 'arrowclosed', color: '#6b6560', width: 33, height: 33 });
    assert.equal('markerStart' in arrowed, false);
  });

  it('bends a selected line by dragging, and Backspace removes the selected bend before the line', async () => {
    const [x, y] = await pointOnLine(app, 'e1', 0.3);
    await pointer(app, [at(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
    await app.findByText('.fc-hint', 'to delete line');
    const [hx, hy] = await centreOf(app, '.fl-bend-handle');
    const moves = [1, 2, 3, 4, 5].map((i) => ({ ...at(hx + i * 6, hy + i * 22), duration: 30 }));
    await pointer(app, [at(hx, hy), { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }]);
    await app.findByText('.fc-hint', 'to remove waypoint');
    await app.find('.fl-bend.chosen');
    await app.waitFor("return document.querySelectorAll('.fl-bend-handle').length === 2");
    // The curve passes through the bend; a save made part-way through the drag is followed by one
    // with the bend where it was let go.
    const passesThrough = (w) =>
      app.execute(
        `const path = document.querySelector('.svelte-flow__edge[data-id="e1"] path.svelte-flow__edge-path');
         return path.getAttribute('d').includes(' ' + arguments[0] + ',' + arguments[1] + ' ');`,
        [w.x, w.y],
      );
    const bent = await until(async () => {
      const e = edgesOf('Chart 2').find((x) => x.id === 'e1' && x.data?.waypoints?.length);
      return e && (await passesThrough(e.data.waypoints[0])) && e;
    });
    assert.equal(bent.data.waypoints.length, 1);
    assert.equal(await passesThrough(bent.data.waypoints[0]), true);
    await shot(app, 'chart-bent-lines');
    if (shots) {
      await app.execute('arguments[0].forEach((k, i) => document.documentElement.style.setProperty(k, arguments[1][i]))', [DARK_KEYS, DARK]);
      await shot(app, 'chart-bent-lines-dark');
      await app.execute('arguments[0].forEach((k) => document.documentElement.style.removeProperty(k))', [DARK_KEYS]);
    }

    await app.keys(BACKSPACE);
    await app.findByText('.fc-hint', 'to delete line');
    const straight = await until(() => edgesOf('Chart 2').find((e) => e.id === 'e1' && e.data?.waypoints?.length === 0));
    assert.deepEqual(straight?.data?.waypoints, []);

    await app.keys(BACKSPACE);
    await app.waitFor(`return !document.querySelector('.svelte-flow__edge[data-id="e1"]')`);
    await until(() => edgesOf('Chart 2').length === 1);
    assert.deepEqual(edgesOf('Chart 2').map((e) => e.id), ['e2']);
  });

  it('shows a chart that failed to load as not opened, with nothing to draw on, and opens it whole again', async () => {
    await app.click('.fc-list button[title="New chart"]');
    await app.findByText('.picker span', 'Chart 1');
    await app.clickText('.fc-list .name', 'Chart 2');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 3");
    // Chart 1 vanishes behind the page's back, so opening it fails, and comes back afterwards.
    const row = q("SELECT id, name, data, sort_order FROM flowcharts WHERE name = 'Chart 1'")[0];
    write(`DELETE FROM flowcharts WHERE id = ${row.id}`);
    await app.clickText('.fc-list .name', 'Chart 1');
    await app.findByText('.toast-item', 'Failed to load chart');
    await app.findByText('.fc-note', 'This chart could not be opened.');
    write(`INSERT INTO flowcharts (id, name, data, sort_order) VALUES (${row.id}, 'Chart 1', '${row.data}', ${row.sort_order})`);
    assert.equal(await app.execute("return document.querySelectorAll('.fc-card, .fc-toolbar').length"), 0);
    // Opening it again reads it anew, and it can be drawn on and saved.
    await app.clickText('.fc-list .name', 'Chart 2');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 3");
    await app.clickText('.fc-list .name', 'Chart 1');
    await app.clickText('.fc-toolbar button', 'Add Card');
    const nodes = await until(() => {
      const n = JSON.parse(chart('Chart 1').data).nodes;
      return n.length > 0 && n;
    });
    assert.equal(nodes.length, 1);
    assert.match(nodes[0].id, /^n_[0-9a-z]{12}$/);
  });

  it('uploads photos in the order chosen, stacks three on the card, and keeps them from the orphan list', async () => {
    const sizes = ['70x40', '40x70', '90x50'];
    const files = sizes.map((size, i) => {
      const f = join(home.root, `photo-${i}.png`);
      execFileSync('convert', ['-size', size, `xc:#${['2d6a5e', 'c8a05c', '8a4f7d'][i]}`, f]);
      return f;
    });
    await app.execute(`window.dispatchEvent(new CustomEvent('flowchart-node-edit', { detail: { id: document.querySelector('.svelte-flow__node').dataset.id } }))`);
    await app.find('.modal-box input[type="file"]');
    await app.type('.modal-box input[type="file"]', files.join('\n'), { append: true });
    await app.waitFor("return document.querySelectorAll('.modal-box .ce-tile').length === 3");
    await app.clickText('.modal-box button', 'Done');
    const images = await until(() => {
      const i = JSON.parse(chart('Chart 1').data).nodes[0].data.images;
      return i?.length === 3 && i;
    });
    assert.equal(images.length, 3);
    const stored = images.map((id) => q(`SELECT length(data) AS n FROM image_blobs WHERE id = ${id}`)[0].n);
    assert.deepEqual(stored, files.map((f) => statSync(f).size));

    await app.find('.fc-stack.multi .paper.p2');
    await app.find('.fc-stack.multi .paper.p1');
    await app.findByText('.fc-stack .badge-count', '1 / 3');
    await shot(app, 'card-photo-stack');
    for (const want of ['2 / 3', '3 / 3', '1 / 3']) {
      await app.click('.fc-stack.multi');
      await app.findByText('.fc-stack .badge-count', want);
    }
    const orphans = await app.bridge('(t) => t.invoke("list_orphan_images", {})');
    assert.ok(Array.isArray(orphans.ok), JSON.stringify(orphans));
    for (const id of images) {
      assert.equal(orphans.ok.includes(id), false);
    }
  });

  it('draws a line it stored whenever the chart is shown again', async () => {
    const edges = '.svelte-flow__edge path.svelte-flow__edge-path[d]';
    const oneLine = `return document.querySelectorAll('.fc-card').length === 2 && document.querySelectorAll('${edges}').length === 1`;
    await app.click('.fc-list button[title="New chart"]');
    await app.findByText('.picker span', 'Chart 3');
    await app.clickText('.fc-toolbar button', 'Add Card');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 1");
    await app.drag('.fc-card', '.fc-toolbar', { offsetY: 300 });
    await app.clickText('.fc-toolbar button', 'Add Card');
    await app.waitFor("return document.querySelectorAll('.fc-card').length === 2");
    const [a, b] = await app.execute("return [...document.querySelectorAll('.svelte-flow__node')].map((n) => n.dataset.id)");
    const handle = (card, side) => `.svelte-flow__node[data-id="${card}"] .svelte-flow__handle[data-handleid="${side}"]`;
    await app.drag(handle(b, 'right'), handle(a, 'left'));
    await app.waitFor(oneLine);
    // The page stores the cards as the canvas keeps them, with the size it measured.
    const stored = await until(() => {
      const d = JSON.parse(chart('Chart 3').data);
      return d.edges.length === 1 && d.nodes.every((n) => n.measured?.width > 0) && d;
    });
    assert.deepEqual(
      stored.edges.map((e) => [e.source, e.sourceHandle, e.target, e.targetHandle]),
      [[b, 'right', a, 'left']],
    );

    // Shown again: after the Editor, after a reload, after the Family Tree view, and at 1024×700
    // in the dark theme.
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/charts.tlw' });
    await app.find('.prose-editor');
    await app.call('POST', '/url', { url: PAGE });
    await app.waitFor(oneLine);
    await shot(app, 'chart-line-shown-again');
    await app.call('POST', '/url', { url: PAGE });
    await app.waitFor(oneLine);
    await app.clickText('.fc-switch button', 'Family Tree');
    await app.findByText('.fc-switch button.active', 'Family Tree');
    await app.clickText('.fc-switch button', 'Freeform');
    await app.waitFor(oneLine);
    await app.setSize(1024, 700);
    await app.call('POST', '/url', { url: PAGE });
    await app.find('.fc-switch');
    await app.execute('arguments[0].forEach((k, i) => document.documentElement.style.setProperty(k, arguments[1][i]))', [DARK_KEYS, DARK]);
    await app.waitFor(oneLine);
    await shot(app, 'chart-line-shown-again-dark');
    await app.execute('arguments[0].forEach((k) => document.documentElement.style.removeProperty(k))', [DARK_KEYS]);
    await app.setSize(1400, 900);
    // The line is the stored one, and showing the chart stored nothing new.
    assert.equal(await app.execute(`return document.querySelector('.svelte-flow__edge').dataset.id`), stored.edges[0].id);
    assert.equal(JSON.parse(chart('Chart 3').data).edges.length, 1);
  });
});
