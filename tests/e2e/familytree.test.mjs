// The family tree view of the flow charts page in the real executable: a new tree, characters
// dropped onto the generation grid, the connection rule, the character editor, deleting a
// character, and trees holding cards of characters that are gone. The project file is read with
// sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const { home, q, writeSettings } = projectHome('trees.tlw');
const PAGE = 'tlw-app://localhost/project/trees.tlw/flowcharts';

const shot = (app, name) => app.shot(name);

const DARK = ['#1c1a18', '#26231f', '#211e1b', '#211f1c', '#34302b', '#ece7df', '#b3aa9e', '#847c70', '#5aa392', '#d97770', '#3a352f', '#2e2a26'];
const THEME_KEYS = ['--tlw-bg-warm', '--tlw-bg', '--tlw-paper', '--tlw-bg-sidebar', '--tlw-bg-active', '--tlw-text', '--tlw-text-secondary', '--tlw-text-muted', '--tlw-accent', '--tlw-danger', '--tlw-border', '--tlw-border-light'];

async function darkShot(app, name) {
  if (shots) {
    await app.execute('arguments[0].forEach((k, i) => document.documentElement.style.setProperty(k, arguments[1][i]))', [THEME_KEYS, DARK]);
    await shot(app, name);
    await app.execute('arguments[0].forEach((k) => document.documentElement.style.removeProperty(k))', [THEME_KEYS]);
  }
}

const tree = (name) => q(`SELECT id, data FROM family_trees WHERE name = '${name}'`)[0];
const treeData = (name) => JSON.parse(tree(name).data || '{}');
const entityId = (name) => q(`SELECT id FROM entities WHERE name = '${name}'`)[0]?.id;
const cardIds = (app) => app.execute("return [...document.querySelectorAll('.svelte-flow__node')].map((n) => n.dataset.id)");
const toasts = (app) => app.execute("return [...document.querySelectorAll('.toast-item')].map((t) => t.textContent.trim())");

const invoke = (app, cmd, args) => app.invoke(cmd, args);

/** Drags a character's row onto the canvas at a flow point (the viewport is the stored one). */
async function dropCharacter(app, name, x, y) {
  await app.execute(
    `const [name, x, y] = arguments;
     const row = [...document.querySelectorAll('.ft-right .person')].find((r) => r.textContent.includes(name));
     row.dispatchEvent(new DragEvent('dragstart', { bubbles: true }));
     const pane = document.querySelector('.ft-area .svelte-flow__pane');
     const r = document.querySelector('.ft-area').getBoundingClientRect();
     const m = new DOMMatrix(getComputedStyle(document.querySelector('.svelte-flow__viewport')).transform);
     const at = { bubbles: true, cancelable: true, clientX: r.left + m.e + x * m.a, clientY: r.top + m.f + y * m.a };
     // WebKit's DragEvent constructor leaves the point at 0, 0: the drop comes as a mouse event.
     pane.dispatchEvent(new MouseEvent('dragover', at));
     pane.dispatchEvent(new MouseEvent('drop', at));
     row.dispatchEvent(new DragEvent('dragend', { bubbles: true }));`,
    [name, x, y],
  );
}

const handle = (cardId, side) => `.svelte-flow__node[data-id="${cardId}"] .svelte-flow__handle[data-handleid="${side}"]`;

describe('the family tree view', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Trees');
    for (const name of ['Aldric Vane', 'Maren Vane', 'Tomas Vane', 'Ilse Vane', 'Piet Vane', 'Oda Brisk', 'Garrow']) {
      await invoke(app, 'create_entity', { name, entityType: 'character', description: '', color: null });
    }
    await invoke(app, 'create_entity', { name: 'Harbour', entityType: 'place', description: '', color: null });
    await app.call('POST', '/url', { url: PAGE });
    await app.find('.fc-switch');
  });

  after(() => app?.close());

  it('shows the empty state, then with Tree 1 and Tree 2 makes Tree 3 and opens it with the left panel', async () => {
    await app.findByText('.ft-empty button', 'Create your first tree');
    await shot(app, 'family-empty');
    await darkShot(app, 'family-empty-dark');
    await invoke(app, 'create_family_tree', { name: 'Tree 1' });
    await invoke(app, 'create_family_tree', { name: 'Tree 2' });
    await app.call('POST', '/url', { url: PAGE });
    await app.findByText('.fc-header .picker span', 'Tree 1');
    await app.clickText('.fc-header .hbtn', 'New tree');
    await app.findByText('.fc-header .picker span', 'Tree 3');
    await app.find('.ft-left.open');
    await app.findByText('.ft-left .ft-row.active', 'Tree 3');
    assert.deepEqual(q('SELECT name FROM family_trees ORDER BY id').map((r) => r.name), ['Tree 1', 'Tree 2', 'Tree 3']);
    await app.findByText('.ft-hint', 'drag a character onto the canvas');
    await shot(app, 'family-new-tree');
  });

  it('drops characters onto the generation grid', async () => {
    await app.click('.fc-header button[title="Show characters"]');
    await app.find('.ft-right.open');
    await app.findByText('.fc-header .count', '7');
    await app.settled();
    await shot(app, 'family-characters');
    await dropCharacter(app, 'Aldric Vane', 25, 140);
    await dropCharacter(app, 'Maren Vane', 407, 250);
    await app.waitFor("return document.querySelectorAll('.ft-card').length === 2");
    const data = await until(() => {
      const d = treeData('Tree 3');
      return d.nodes.length === 2 && d;
    });
    assert.deepEqual(Object.keys(data), ['nodes', 'edges', 'viewport']);
    assert.deepEqual(
      data.nodes.map((n) => [n.type, n.position, n.data.characterId]),
      [
        ['character', { x: 32, y: 260 }, entityId('Aldric Vane')],
        ['character', { x: 400, y: 260 }, entityId('Maren Vane')],
      ],
    );
    for (const n of data.nodes) {
      assert.match(n.id, /^tn_[0-9a-z]{12}$/);
      assert.equal(n.position.x % 16, 0);
      assert.equal(n.position.y % 260, 0);
    }
  });

  it('refuses a connection against the rule with its message and adds nothing; draws an allowed one', async () => {
    await app.click('.ft-right button[aria-label="Close"]');
    await app.click('.ft-left button[aria-label="Close"]');
    await app.settled();
    const [a, b] = await cardIds(app);
    await app.trackTimers();
    await app.drag(handle(a, 'top'), handle(b, 'top'));
    await until(async () => (await toasts(app)).includes('A card’s top can only connect to a parent’s bottom.'));
    // A line added against the rule would have been saved once the page is idle.
    await app.idle();
    assert.deepEqual(treeData('Tree 3').edges, []);
    assert.equal(await app.execute("return document.querySelectorAll('.svelte-flow__edge').length"), 0);

    await app.drag(handle(a, 'right'), handle(b, 'left'));
    await app.waitFor("return document.querySelectorAll('.svelte-flow__edge').length === 1");
    const [line] = await until(() => {
      const { edges } = treeData('Tree 3');
      return edges.length === 1 && edges;
    });
    assert.match(line.id, /^te_[0-9a-z]{12}$/);
    assert.deepEqual([line.type, line.source, line.sourceHandle, line.target, line.targetHandle, line.data], ['family', a, 'right', b, 'left', { kind: 'spouse', label: '' }]);
  });

  it('edits name, subtitle and age in the character editor, reaching the project and the card', async () => {
    const id = entityId('Aldric Vane');
    await app.execute(`window.dispatchEvent(new CustomEvent('family-card-edit', { detail: { characterId: ${id} } }))`);
    await app.find('.modal-box[aria-label="Edit character"] input[placeholder="Name"]');
    await app.type('.modal-box input[placeholder="Name"]', `  Aldric the Elder ${ENTER}`);
    await app.type('.modal-box input[placeholder="e.g. eldest son, court mage…"]', `Lord of the quay${ENTER}`);
    await app.type('.modal-box input[placeholder="e.g. 30, ancient, ~50"]', `62${ENTER}`);
    await until(() => q(`SELECT age FROM entities WHERE id = ${id}`)[0].age === '62');
    await shot(app, 'family-character-editor');
    await app.clickText('.modal-box button', 'Done');
    assert.deepEqual(q(`SELECT name, subtitle, age, entity_type FROM entities WHERE id = ${id}`)[0], {
      name: 'Aldric the Elder',
      subtitle: 'Lord of the quay',
      age: '62',
      entity_type: 'character',
    });
    await app.findByText('.ft-card .name', 'Aldric the Elder');
    await app.findByText('.ft-card .subtitle', 'Lord of the quay');
    await app.findByText('.ft-card .age', '62');
  });

  it('deleting a character removes it from the project and its card and lines from the tree', async () => {
    await app.click('.fc-header button[title="Show characters"]');
    await app.find('.ft-right.open');
    const del = `[...document.querySelectorAll('.ft-right .person')].find((r) => r.textContent.includes('Maren Vane')).querySelector('button[aria-label="Delete"], button[aria-label="Click again to confirm"]')`;
    await app.execute(`${del}.click()`);
    assert.equal(await app.execute(`return ${del}.title`), 'Click again to confirm');
    await app.execute(`${del}.click()`);
    await app.waitFor("return document.querySelectorAll('.ft-card').length === 1");
    assert.equal(entityId('Maren Vane'), undefined);
    assert.equal(await app.execute("return document.querySelectorAll('.svelte-flow__edge').length"), 0);
    await app.findByText('.fc-header .count', '6');
    // The stored tree loses them at its next save.
    await dropCharacter(app, 'Tomas Vane', 40, 560);
    const data = await until(() => {
      const d = treeData('Tree 3');
      return d.nodes.some((n) => n.data.characterId === entityId('Tomas Vane')) && d;
    });
    assert.deepEqual(data.nodes.map((n) => n.data.characterId), [entityId('Aldric the Elder'), entityId('Tomas Vane')]);
    assert.deepEqual(data.edges, []);
  });

  it('opens a tree holding a card of a removed character without it and its lines', async () => {
    const t = tree('Tree 2');
    const [aldric, tomas] = [entityId('Aldric the Elder'), entityId('Tomas Vane')];
    const stored = {
      nodes: [
        { id: 'tn_a', type: 'character', position: { x: 0, y: 0 }, data: { characterId: aldric } },
        { id: 'tn_gone', type: 'character', position: { x: 300, y: 0 }, data: { characterId: 9999 } },
        { id: 'tn_t', type: 'character', position: { x: 0, y: 260 }, data: { characterId: tomas } },
      ],
      edges: [
        { id: 'te_1', type: 'family', source: 'tn_a', sourceHandle: 'bottom', target: 'tn_t', targetHandle: 'top', data: { kind: 'parent', label: '' } },
        { id: 'te_2', type: 'family', source: 'tn_gone', sourceHandle: 'bottom', target: 'tn_t', targetHandle: 'top', data: { kind: 'parent', label: '' } },
      ],
      viewport: { x: 40, y: 30, zoom: 1 },
    };
    await invoke(app, 'update_family_tree_data', { id: t.id, data: JSON.stringify(stored) });
    await app.click('.fc-header button[title="Switch tree"]');
    await app.find('.ft-left.open');
    await app.trackTimers();
    await app.clickText('.ft-left .ft-row .name', 'Tree 2');
    await app.findByText('.fc-header .picker span', 'Tree 2');
    await app.waitFor("return document.querySelectorAll('.ft-card').length === 2");
    assert.deepEqual((await cardIds(app)).sort(), ['tn_a', 'tn_t']);
    // Lines are drawn once the canvas has measured the cards they join, a frame or more after them.
    await app.waitFor("return document.querySelectorAll('.svelte-flow__edge').length === 1");
    await app.idle();
    // Opening stores nothing: the text is replaced only at the next save.
    assert.equal(tree('Tree 2').data, JSON.stringify(stored));
  });

  it('draws a three-generation tree with a couple, three children, a side line and an obstacle card', async () => {
    const ids = Object.fromEntries(q("SELECT id, name FROM entities WHERE entity_type = 'character'").map((r) => [r.name, r.id]));
    const card = (id, name, x, y) => ({ id, type: 'character', position: { x, y }, data: { characterId: ids[name] } });
    const line = (id, source, sh, target, th, kind, label = '') => ({ id, type: 'family', source, sourceHandle: sh, target, targetHandle: th, data: { kind, label } });
    const stored = {
      nodes: [
        card('tn_gp', 'Aldric the Elder', 0, 0),
        card('tn_gm', 'Oda Brisk', 560, 0),
        card('tn_ob', 'Garrow', 240, 0),
        card('tn_c1', 'Tomas Vane', 0, 260),
        card('tn_c2', 'Ilse Vane', 272, 260),
        card('tn_c3', 'Piet Vane', 560, 260),
        card('tn_sp', 'Garrow', 848, 260),
        card('tn_g1', 'Aldric the Elder', 400, 520),
      ],
      edges: [
        line('te_m', 'tn_gp', 'right', 'tn_gm', 'left', 'spouse'),
        ...['c1', 'c2', 'c3'].flatMap((c, i) => [
          line(`te_p${i}a`, 'tn_gp', 'bottom', `tn_${c}`, 'top', 'parent', i === 1 ? 'Adopted' : ''),
          line(`te_p${i}b`, 'tn_gm', 'bottom', `tn_${c}`, 'top', 'parent'),
        ]),
        line('te_s', 'tn_c3', 'right', 'tn_sp', 'left', 'other', 'Betrothed'),
        line('te_g', 'tn_c2', 'bottom', 'tn_g1', 'top', 'parent'),
        line('te_sib', 'tn_c1', 'right', 'tn_c2', 'left', 'sibling'),
      ],
      viewport: { x: 60, y: 40, zoom: 0.85 },
    };
    await invoke(app, 'update_family_tree_data', { id: tree('Tree 1').id, data: JSON.stringify(stored) });
    await app.clickText('.ft-left .ft-row .name', 'Tree 1');
    await app.findByText('.fc-header .picker span', 'Tree 1');
    await app.waitFor("return document.querySelectorAll('.ft-card').length === 8");
    await app.click('.ft-left button[aria-label="Close"]');
    await app.click('.ft-right button[aria-label="Close"]');
    await app.settled();
    // One fork for the couple and their three children: the other five parent lines are hidden.
    const bands = await app.execute("return [...document.querySelectorAll('.ft-band')].map((b) => [b.dataset.edgeId, b.dataset.childId ?? null])");
    const childBands = bands.filter(([, child]) => child !== null);
    assert.deepEqual(childBands.map(([, c]) => c).sort(), ['tn_c1', 'tn_c2', 'tn_c3']);
    assert.deepEqual(childBands.map(([e]) => e).sort(), ['te_p0a', 'te_p1a', 'te_p2a']);
    assert.ok(!bands.some(([e]) => ['te_p0b', 'te_p1b', 'te_p2b'].includes(e)));
    await app.findByText('.ft-label', 'Adopted');
    await app.findByText('.ft-label', 'Betrothed');
    await shot(app, 'family-three-generations');
    await darkShot(app, 'family-three-generations-dark');

    // A click on a child's drop opens the relationship panel on that child's own line.
    await app.execute(`document.querySelector('.ft-band[data-child-id="tn_c2"]').dispatchEvent(new MouseEvent('click', { bubbles: true }))`);
    await app.find('.ft-panel.front.open');
    assert.equal(await app.execute("return document.querySelector('.ft-panel.front input').value"), 'Adopted');
    await shot(app, 'family-relationship');
    await darkShot(app, 'family-relationship-dark');
    // Deleting a fork's line takes the child's other parent line with it.
    await app.clickText('.ft-panel.front button', 'Delete line');
    const left = await until(() => {
      const ids = treeData('Tree 1').edges.map((e) => e.id);
      return !ids.includes('te_p1a') && !ids.includes('te_p1b') && ids;
    });
    assert.ok(!left.includes('te_p1a') && !left.includes('te_p1b'));
    assert.ok(left.includes('te_p0a') && left.includes('te_p0b') && left.includes('te_m'));
  });
});
