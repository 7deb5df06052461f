// Entity marks in the chapter editor of the real executable: typed mentions marked after the
// pause (also after an emoji), paragraphs that do not run together, a Ctrl-click that pins the
// remembered selection, the menu's "Set state value for" entry and hiding an entity. The project
// file is read with sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ELEMENT, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const CONTROL = '\uE009';

const { home, q, writeSettings } = projectHome('harbour.tlw');
const panel = '.right-panel .entities-panel';

const shot = (app, name) => app.shot(name);

const marks = (app) =>
  app.execute(`return [...document.querySelectorAll('.prose-editor .entity-mark')].map((e) => e.textContent)`);

/** Presses a mouse button on the middle of the first mark reading `text`, Ctrl held if asked. */
async function pressMark(app, text, { button = 0, ctrl = false } = {}) {
  const mark = await app.execute(
    "return [...document.querySelectorAll('.prose-editor .entity-mark')].find((e) => e.textContent === arguments[0]);",
    [text],
  );
  await app.stillAt(mark[ELEMENT]);
  const r = await app.execute(
    'const b = arguments[0].getBoundingClientRect(); return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };',
    [mark],
  );
  const pointer = [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x: r.x, y: r.y },
    { type: 'pointerDown', button },
    { type: 'pointerUp', button },
  ];
  const keys = ctrl
    ? [{ type: 'keyDown', value: CONTROL }, { type: 'pause' }, { type: 'pause' }, { type: 'pause' }, { type: 'keyUp', value: CONTROL }]
    : [];
  const actions = [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: ctrl ? [{ type: 'pause' }, ...pointer, { type: 'pause' }] : pointer }];
  if (ctrl) {
    actions.unshift({ type: 'key', id: 'kb', actions: keys });
  }
  await app.call('POST', '/actions', { actions });
  await app.call('DELETE', '/actions');
}

/** Presses a mouse button on the middle of the first occurrence of `word` in the editor's text. */
async function pressWord(app, word, button = 2) {
  await app.restingRect('.prose-editor');
  const r = await app.execute(
    `const ed = document.querySelector('.prose-editor').editor; let at = null;
     ed.state.doc.descendants((n, p) => { if (at === null && n.isText && n.text.includes(arguments[0])) at = p + n.text.indexOf(arguments[0]); });
     const a = ed.view.coordsAtPos(at + 1), b = ed.view.coordsAtPos(at + arguments[0].length - 1);
     return { x: Math.round((a.left + b.left) / 2), y: Math.round((a.top + a.bottom) / 2) };`,
    [word],
  );
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: r.x, y: r.y },
          { type: 'pointerDown', button },
          { type: 'pointerUp', button },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
}

async function createEntity(app, name) {
  await app.clickText(`${panel} button`, '+ New');
  await app.type(`${panel} input[placeholder="Entity name..."]`, name);
  await app.clickText(`${panel} button`, 'Create Entity');
  await app.findByText(`${panel} .ep-row`, name);
}

describe('entity marks in the editor', { skip }, () => {
  let app;

  before(async () => {
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Harbour');
    await app.findByText(`${panel} .ep-empty`, 'No entities yet');
    await createEntity(app, 'Mara');
    await createEntity(app, 'Anna Lee');
  });
  after(() => app?.close());

  it('marks a mention after the pause, also after an emoji, and joins no paragraphs', async () => {
    await app.execute(
      `const editor = document.querySelector('.prose-editor').editor;
       editor.commands.setContent('<p>Hi 😀 there, Mara sailed at dawn.</p><p>Anna</p><p>Lee</p>');
       return true;`,
    );
    await until(async () => (await marks(app)).length > 0);
    assert.deepEqual(await marks(app), ['Mara']);
    const style = await app.execute(`return document.querySelector('.prose-editor .entity-mark').getAttribute('style')`);
    // The engine writes the style back in its own form: alpha 0x33 and 0x99 of the entity colour.
    assert.match(style, /background-color: rgba\(\d+, \d+, \d+, 0\.2\);/);
    assert.match(style, /border-bottom-color: rgba\(\d+, \d+, \d+, 0\.6\);.*border-radius: 2px;/);
    await shot(app, 'marks');
  });

  it('pins the remembered selection on Ctrl-click and opens the entity', async () => {
    await app.execute(
      `const editor = document.querySelector('.prose-editor').editor;
       let at = null;
       editor.state.doc.descendants((n, p) => { if (at === null && n.isText && n.text.includes('dawn')) at = p + n.text.indexOf('dawn'); });
       editor.commands.focus(); editor.commands.setTextSelection({ from: at, to: at + 4 }); return true;`,
    );
    await pressMark(app, 'Mara', { ctrl: true });
    const mara = q("SELECT id FROM entities WHERE name = 'Mara'")[0].id;
    await until(() => q(`SELECT entity_id FROM entity_notes`).length === 1);
    assert.equal(q('SELECT entity_id FROM entity_notes')[0].entity_id, mara);
    await app.waitFor(`return document.querySelector('${panel} .entity-view input[aria-label="Name"]')?.value === 'Mara'`);
    await shot(app, 'pinned');
  });

  it('places a checkpoint in the entity colour from the menu', async () => {
    await pressMark(app, 'Mara', { button: 2 });
    await app.clickText('.editor-menu button', 'Set state value for "Mara"');
    await until(() => q('SELECT id FROM state_markers').length === 1);
    const id = q('SELECT id FROM state_markers')[0].id;
    const colour = q("SELECT color FROM entities WHERE name = 'Mara'")[0].color;
    const style = await app.waitFor(
      `const el = document.querySelector('.prose-editor .state-marker-anchor[data-state-id="${id}"]');
       return el && el.style.getPropertyValue('--state-color') ? el.style.getPropertyValue('--state-color').trim() : null;`,
    );
    assert.equal(style, colour);
    // The State tab opens with the checkpoint editor of the new marker.
    await app.findByText(`${panel} .checkpoint h3`, 'Editing checkpoint:');
    await app.clickText(`${panel} .checkpoint button`, 'Add variable');
    await app.type(`${panel} .checkpoint input[aria-label="Variable name"]`, 'mood');
    await app.type(`${panel} .checkpoint input[aria-label="Value of mood"]`, 'calm');
    await shot(app, 'checkpoint');
    await app.clickText(`${panel} .checkpoint button`, 'Save');
    await until(() => q('SELECT fact_key, fact_value FROM state_marker_values').length === 1);
    assert.deepEqual(q('SELECT fact_key, fact_value FROM state_marker_values'), [{ fact_key: 'mood', fact_value: 'calm' }]);
    // The state shows at the cursor after the marker, not before it.
    const markerPos = await app.execute(
      `const ed = document.querySelector('.prose-editor').editor; let at = null;
       ed.state.doc.descendants((n, p) => { if (n.type.name === 'stateMarker') at = p; }); return at;`,
    );
    const cursor = (pos) =>
      app.execute(`const ed = document.querySelector('.prose-editor').editor; ed.commands.focus(); ed.commands.setTextSelection(arguments[0]); return true;`, [pos]);
    await cursor(markerPos + 3);
    await app.findByText(`${panel} .facts dd`, 'calm');
    await shot(app, 'state-at-cursor');
    await cursor(markerPos - 2);
    await app.findByText(`${panel} .state-tab .empty`, 'Checkpoints exist but are placed after the cursor');
  });

  it('reopens the checkpoint from the marker and deletes it', async () => {
    await app.click('.prose-editor .state-marker-anchor');
    await app.findByText(`${panel} .checkpoint h3`, 'Editing checkpoint:');
    await app.clickText(`${panel} .checkpoint button`, 'Delete checkpoint');
    await app.clickText('.modal button, [role="dialog"] button', 'Delete');
    await until(() => q('SELECT id FROM state_markers').length === 0);
    await app.waitFor(`return document.querySelector('.prose-editor .state-marker-anchor') === null`);
  });

  it("adds the word to the open entity's kanban from the menu", async () => {
    // The checkpoint left Mara open in the panel.
    await app.waitFor(`return document.querySelector('${panel} .entity-view input[aria-label="Name"]')?.value === 'Mara'`);
    await pressWord(app, 'dawn');
    await app.clickText('.editor-menu button', 'Add to \u201cMara\u201d Kanban');
    const mara = q("SELECT id FROM entities WHERE name = 'Mara'")[0].id;
    await until(() => q('SELECT entity_id, title, text FROM entity_free_notes').length === 1);
    assert.deepEqual(q('SELECT entity_id, title, text FROM entity_free_notes'), [{ entity_id: mara, title: '', text: 'dawn' }]);
  });

  it('opens the create form again when the same word is asked for twice', async () => {
    for (let i = 0; i < 2; i++) {
      await pressWord(app, 'sailed');
      await app.clickText('.editor-menu button', 'Create entity "sailed"');
      await app.waitFor(`return document.querySelector('${panel} input[placeholder="Entity name..."]')?.value === 'sailed'`);
      await app.clickText(`${panel} button`, 'Cancel');
      await app.findByText(`${panel} .ep-row`, 'Mara');
    }
    assert.equal(q("SELECT count(*) AS n FROM entities WHERE name = 'sailed'")[0].n, 0);
  });

  it('looks right in the dark theme', { skip: shots ? false : 'no screenshots asked for' }, async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
    await until(async () => (await marks(app).catch(() => [])).length > 0);
    await pressMark(app, 'Mara', { button: 2 });
    await app.find('.editor-menu');
    await shot(app, 'dark-menu');
    await app.keys('\uE00C');
  });

  it('removes the marks of a hidden entity', async () => {
    await app.clickText('.right-panel .pt-tabs [role="tab"]', 'Entities');
    const mara = q("SELECT id FROM entities WHERE name = 'Mara'")[0].id;
    await app.click(`${panel} li[data-entity-id="${mara}"] button[title="Hide highlights"]`);
    await until(async () => (await marks(app)).length === 0);
  });
});
