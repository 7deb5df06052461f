// The entities panel and the entity configuration page in the real executable, on a project whose
// chapters hold fixture documents: creating, renaming, retyping, hiding and reopening entities;
// pinned excerpts with live, stored and unavailable texts; kanban cards; photos with the primary
// star and the lightbox; the custom fields designed on the configuration page. The project file is
// read with sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = (name) => Array.from(readFileSync(join(here, '../fixtures/ydoc/out', `${name}.bin`)));

const { home, q, writeSettings } = projectHome('harbour.tlw');

const panel = '.right-panel .entities-panel';
const text = (app, selector) => app.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const entityId = (name) => q(`SELECT id FROM entities WHERE name = '${name}'`)[0]?.id;

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
  await app.find('.prose-editor');
}

/** Selects the first occurrence of `needle` in the open chapter's editor (a ProseMirror range). */
function selectText(app, needle) {
  return app.execute(
    `const editor = document.querySelector('.prose-editor').editor;
     let found = null;
     editor.state.doc.descendants((node, pos) => {
       if (found === null && node.isText) {
         const i = node.text.indexOf(arguments[0]);
         if (i >= 0) found = pos + i;
       }
     });
     if (found === null) return false;
     editor.commands.focus();
     editor.commands.setTextSelection({ from: found, to: found + arguments[0].length });
     return true;`,
    [needle],
  );
}

function placeCursor(app, pos) {
  return app.execute(
    `const editor = document.querySelector('.prose-editor').editor;
     editor.commands.focus(); editor.commands.setTextSelection(arguments[0]); return true;`,
    [pos],
  );
}

/** The panel's row of an entity, waiting for it. */
const row = (app, name) => app.findByText(`${panel} .ep-row`, name);

/** The panel's list with every entity shown, going back from an open entity. */
async function toList(app) {
  if (await app.execute(`return !!document.querySelector('${panel} .ep-back')`)) {
    await app.clickText(`${panel} .ep-back`, 'List');
  }
  const filter = `${panel} input[placeholder="Filter entities..."]`;
  await app.find(filter);
  if ((await app.execute(`return document.querySelector('${filter}').value.trim()`)) !== '') {
    await app.type(filter, ' ');
  }
}

async function openEntity(app, name) {
  await toList(app);
  await app.clickText(`${panel} .ep-row .name`, name);
  await app.waitFor(`return document.querySelector('${panel} .entity-view input[aria-label="Name"]')?.value === ${JSON.stringify(name)}`);
}

async function chooseTab(app, label) {
  await app.click(`${panel} .entity-view [role="tab"][title="${label}"]`);
}

const shot = (app, name) => app.shot(name);

describe('the entities panel', { skip }, () => {
  let app;
  let first;
  let second;

  before(async () => {
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Harbour');
    // Two chapters of fixture text: "Mara walked along the harbour wall." and Anna and Bob's.
    first = q('SELECT id FROM chapters')[0].id;
    second = (await app.bridge('(t) => t.invoke("add_chapter", { title: "Storm" })')).ok;
    for (const [id, name] of [[first, 'pinned_excerpt'], [second, 'scan_two_entities']]) {
      const r = await app.bridge('(t, id, bytes) => t.invoke("update_chapter_content", { id, content: new Uint8Array(bytes) })', [id, fixture(name)]);
      assert.ok(!r.err, r.err);
    }
    await openProject(app);
    await app.waitFor("return document.querySelector('.prose-editor').innerText.includes('harbour wall')");
    await app.findByText(`${panel} .ep-empty`, 'No entities yet');
  });
  after(() => app?.close());

  it('creates an entity with subtitle, age, a pending alias and one left typed in the input', async () => {
    await app.clickText(`${panel} button`, '+ New');
    await app.type(`${panel} input[placeholder="Entity name..."]`, '  Mara ');
    await app.type(`${panel} input[placeholder="e.g. eldest son, court mage…"]`, 'harbour keeper');
    await app.type(`${panel} input[placeholder="e.g. 30, ancient, around 50…"]`, '30');
    await app.type(`${panel} input[placeholder="Add alias..."]`, `Mar${ENTER}`);
    await app.type(`${panel} input[placeholder="Add alias..."]`, `Mar${ENTER}`);
    assert.equal(await app.execute(`return document.querySelectorAll('${panel} .ep-tag').length`), 1);
    await app.type(`${panel} input[placeholder="Add alias..."]`, 'Marie');
    await shot(app, 'entities-create');
    await app.clickText(`${panel} button`, 'Create Entity');
    await row(app, 'Mara');
    assert.deepEqual(q("SELECT name, entity_type, subtitle, age, custom_fields FROM entities"), [
      { name: 'Mara', entity_type: 'character', subtitle: 'harbour keeper', age: '30', custom_fields: '{}' },
    ]);
    assert.deepEqual(q('SELECT alias FROM aliases ORDER BY id').map((r) => r.alias), ['Mar', 'Marie']);
    const words = q("SELECT word FROM custom_words WHERE source = 'entity'").map((r) => r.word);
    for (const w of ['Mara', 'Mar', 'Marie']) {
      assert.ok(words.includes(w), `entity word ${w} in ${words}`);
    }
    // The chapter list shows the mentions the scanner counts: "Mara" once in the first chapter.
    await app.waitFor(`return document.querySelector('li[data-chapter-id="${first}"] .mentions')?.textContent === '1'`);
    assert.match(await text(app, `${panel} .ep-row`), /Mara\s*Mar, Marie/);
  });

  it('filters by name and alias and lists groups by type', async () => {
    await app.clickText(`${panel} button`, '+ New');
    await app.type(`${panel} input[placeholder="Entity name..."]`, 'Harbour');
    await app.clickText(`${panel} .entity-create .type`, 'Place');
    assert.equal(await app.execute(`return document.querySelector('${panel} input[placeholder="e.g. 30, ancient, around 50…"]')`), null);
    await app.clickText(`${panel} button`, 'Create Entity');
    await row(app, 'Harbour');
    assert.deepEqual(q("SELECT entity_type, age, color FROM entities WHERE name = 'Harbour'"), [{ entity_type: 'place', age: '', color: '#6a4c2d' }]);
    await app.type(`${panel} input[placeholder="Filter entities..."]`, 'arie');
    await app.waitFor(`return document.querySelectorAll('${panel} .ep-row').length === 1`);
    await app.type(`${panel} input[placeholder="Filter entities..."]`, '   ');
    await app.waitFor(`return document.querySelectorAll('${panel} .ep-row').length === 2`);
    assert.deepEqual(
      await app.execute(`return [...document.querySelectorAll('${panel} .ep-group h3')].map((h) => h.textContent.trim().replace(/\\s+/g, ' '))`),
      ['Characters 1', 'Places 1'],
    );
    await shot(app, 'entities-list');
  });

  it('renames an entity when the name box loses focus', async () => {
    await openEntity(app, 'Mara');
    await app.type(`${panel} input[aria-label="Name"]`, `Mara Vell${ENTER}`);
    await until(() => entityId('Mara Vell') !== undefined);
    await app.clickText(`${panel} .ep-back`, 'List');
    await row(app, 'Mara Vell');
  });

  /**
   * The id of the character "Mara Vell", whom the cases above create and rename; made through the
   * commands (and the page loaded again to list her) when they did not.
   */
  async function maraVell() {
    let id = entityId('Mara Vell');
    if (id === undefined) {
      const mara = entityId('Mara');
      if (mara === undefined) {
        id = await app.invoke('create_entity', { name: 'Mara Vell', entityType: 'character', description: '', color: null });
      } else {
        await app.invoke('update_entity', { id: mara, name: 'Mara Vell', entityType: 'character', description: '', color: '#2d6a5e' });
        id = mara;
      }
      await openProject(app);
    }
    return id;
  }

  it('clears the custom values when the type changes, after asking', async () => {
    const id = await maraVell();
    const form = JSON.stringify([{ id: 'f1', label: 'Eye colour', type: 'text', options: [] }]);
    await app.bridge('(t, v) => t.invoke("set_project_setting", { key: "entity_form_character", value: v })', [form]);
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Entity Info');
    await app.type(`${panel} [data-custom-fields] input`, 'grey');
    await until(() => q(`SELECT custom_fields FROM entities WHERE id = ${id}`)[0].custom_fields === '{"f1":"grey"}');
    await app.click(`${panel} button[title="Change entity type"]`);
    await app.clickText(`${panel} .type-menu button`, 'Thing');
    await app.findByText(`${panel} .ep-confirm`, 'Change type to Thing?');
    await shot(app, 'entities-type-confirm');
    await app.clickText(`${panel} .ep-confirm button`, 'Change & clear');
    await until(() => q(`SELECT entity_type FROM entities WHERE id = ${id}`)[0].entity_type === 'thing');
    assert.deepEqual(q(`SELECT custom_fields FROM entities WHERE id = ${id}`), [{ custom_fields: '{}' }]);
    // Back to a character: no values now, so no question.
    await app.click(`${panel} button[title="Change entity type"]`);
    await app.clickText(`${panel} .type-menu button`, 'Character');
    await until(() => q(`SELECT entity_type FROM entities WHERE id = ${id}`)[0].entity_type === 'character');
    assert.equal(await app.execute(`return document.querySelector('${panel} .ep-confirm')`), null);
  });

  it('saves subtitle and age on every keystroke', async () => {
    const id = await maraVell();
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Entity Info');
    await app.type(`${panel} .entity-info input[placeholder="e.g. eldest son, court mage…"]`, 'keeper of the wall');
    await app.type(`${panel} .entity-info input[placeholder="e.g. 30, ancient, around 50…"]`, '31');
    await until(() => {
      const [r] = q(`SELECT subtitle, age FROM entities WHERE id = ${id}`);
      return r.subtitle === 'keeper of the wall' && r.age === '31';
    });
    await shot(app, 'entities-info');
  });

  it('hides and shows an entity with the eye button', async () => {
    const id = await maraVell();
    await toList(app);
    await app.click(`${panel} li[data-entity-id="${id}"] button[title="Hide highlights"]`);
    await until(() => q(`SELECT visible FROM entities WHERE id = ${id}`)[0].visible === 0);
    await app.find(`${panel} li[data-entity-id="${id}"] button[title="Show highlights"]`);
    assert.equal(await app.execute(`return document.querySelector('${panel} .entity-view')`), null);
    await app.click(`${panel} li[data-entity-id="${id}"] button[title="Show highlights"]`);
    await until(() => q(`SELECT visible FROM entities WHERE id = ${id}`)[0].visible === 1);
  });

  it('reopens the same tab and entity after a reload, and none after returning to the list', async () => {
    await maraVell();
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Kanban Cards');
    await until(() => q("SELECT value FROM project_settings WHERE key = 'entity_view_tab'")[0]?.value === 'notes');
    await openProject(app);
    await app.waitFor(`return document.querySelector('${panel} input[aria-label="Name"]')?.value === 'Mara Vell'`);
    await app.find(`${panel} [data-entity-tab="notes"]`);
    await app.clickText(`${panel} .ep-back`, 'List');
    await until(() => q("SELECT value FROM project_settings WHERE key = 'entity_open_id'")[0]?.value === '');
    await openProject(app);
    await row(app, 'Mara Vell');
    // The panel reads the entity to reopen as it mounts: by now it would show.
    await app.idle();
    assert.equal(await app.execute(`return document.querySelector('${panel} .entity-view')`), null);
  });

  it('pins a remembered selection and shows its live, stored and unavailable text', async () => {
    const id = await maraVell();
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Excerpts');
    await app.findByText(`${panel} .entity-excerpts`, 'No pinned excerpts yet');
    assert.ok(await selectText(app, 'harbour wall'));
    await app.findByText(`${panel} .pin-bar`, '“harbour wall”');
    // The selection collapses; the page remembers it and the pin bar stays.
    await placeCursor(app, 2);
    await app.findByText(`${panel} .pin-bar`, '“harbour wall”');
    await app.clickText(`${panel} .pin-bar button`, 'Pin excerpt');
    await app.findByText('.toast-item', 'Pinned to Mara Vell');
    await app.findByText(`${panel} .excerpt .text`, '“harbour wall”');
    assert.deepEqual(q(`SELECT entity_id, chapter_id FROM entity_notes`), [{ entity_id: id, chapter_id: first }]);
    await app.waitFor(`return !document.querySelector('${panel} .pin-bar')`);
    assert.match(await text(app, `${panel} .entity-excerpts h3`), /Chapter 1\s*1/);

    // An unsaved edit inside the excerpt shows at once.
    assert.ok(await selectText(app, 'wall'));
    await app.execute("document.querySelector('.prose-editor').editor.commands.insertContent('stone wall'); return true;");
    await app.findByText(`${panel} .excerpt .text`, '“harbour stone wall”');
    await shot(app, 'entities-excerpts');

    // With another chapter open, the text is read from the stored chapter.
    await app.clickText('.chapters-sidebar .title', 'Storm');
    await app.waitFor("return document.querySelector('.prose-editor').innerText.includes('Anna met Bob')");
    await app.findByText(`${panel} .excerpt .text`, '“harbour stone wall”');

    // Stored under another document, the anchors resolve nowhere.
    await app.bridge('(t, id, bytes) => t.invoke("update_chapter_content", { id, content: new Uint8Array(bytes) })', [first, fixture('rel_anna_bob')]);
    await app.clickText(`${panel} .ep-back`, 'List');
    await openEntity(app, 'Mara Vell');
    await app.findByText(`${panel} .excerpt button[disabled]`, 'Excerpt unavailable');
    await app.click(`${panel} .excerpt button[title="Remove"]`);
    await until(() => q('SELECT COUNT(*) AS n FROM entity_notes')[0].n === 0);
    await app.findByText(`${panel} .entity-excerpts`, 'No pinned excerpts yet');
  });

  it('adds, edits, reorders and deletes kanban cards', async () => {
    const id = await maraVell();
    await openEntity(app, 'Mara Vell');
    const cards = () => q(`SELECT text FROM entity_free_notes WHERE entity_id = ${id} ORDER BY sort_order, id`).map((r) => r.text);
    await chooseTab(app, 'Kanban Cards');
    await app.findByText(`${panel} .entity-kanban`, 'No kanban cards yet. Write one above.');
    for (const card of ['Find the lighthouse', 'Meet the Harbour Master']) {
      await app.type(`${panel} textarea[placeholder="Write a kanban card..."]`, `  ${card} `);
      await app.clickText(`${panel} .entity-kanban button`, 'Add');
      await until(() => cards().includes(card));
    }
    await app.waitFor(`return document.querySelectorAll('${panel} .entity-kanban .free-card').length === 2`);
    await app.type(`${panel} .entity-kanban .free-card textarea`, 'Find the old lighthouse');
    await app.click(`${panel} textarea[placeholder="Write a kanban card..."]`);
    await until(() => cards()[0] === 'Find the old lighthouse');
    const ids = await app.execute(`return [...document.querySelectorAll('${panel} .free-card')].map((c) => c.dataset.freeNoteId)`);
    await app.drag(`${panel} .free-card[data-free-note-id="${ids[1]}"] .grip`, `${panel} .free-card[data-free-note-id="${ids[0]}"] .grip`, { offsetY: -10 });
    await until(() => cards().join('|') === 'Meet the Harbour Master|Find the old lighthouse');
    await shot(app, 'entities-kanban');
    await app.click(`${panel} .free-card[data-free-note-id="${ids[1]}"] button[title="Delete"]`);
    await until(() => cards().join('|') === 'Find the old lighthouse');
  });

  it('adds photos through the file chooser, one failing, and moves the primary star', async () => {
    const id = await maraVell();
    await openEntity(app, 'Mara Vell');
    // The image store keeps any bytes, so the file that fails is one the web view cannot read: a
    // folder named like a picture.
    const files = ['one.png', 'folder.png', 'three.png'].map((n) => join(home.root, n));
    execFileSync('convert', ['-size', '60x40', 'xc:#2d6a5e', files[0]]);
    mkdirSync(files[1]);
    execFileSync('convert', ['-size', '40x60', 'xc:#c8a05c', files[2]]);
    await chooseTab(app, 'Photos');
    await app.findByText(`${panel} .photo-gallery`, 'No photos yet. Click + to upload one.');
    // Count the gallery's reloads from here on: each shows its loading line.
    await app.execute(
      `window.photoLists = 0;
       new MutationObserver((records) => {
         for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('loading')) window.photoLists++;
       }).observe(document.querySelector('.photo-gallery'), { childList: true, subtree: true });
       return true;`,
    );
    await app.type(`${panel} .photo-gallery input[type="file"]`, files.join('\n'), { append: true });
    await app.waitFor(`return document.querySelectorAll('${panel} .tile[data-photo-id]').length === 2`);
    const photos = q(`SELECT id, image_id FROM entity_photos WHERE entity_id = ${id} ORDER BY sort_order`);
    assert.equal(photos.length, 2);
    const toasts = await app.execute("return [...document.querySelectorAll('.toast-item')].map((t) => t.textContent.trim()).filter((t) => t.startsWith(\"Couldn't add\"))");
    assert.equal(toasts.length, 1);
    assert.match(toasts[0], /^Couldn't add folder\.png: ./);
    assert.equal(await app.execute('return window.photoLists'), 1);
    assert.equal(q(`SELECT primary_photo_id FROM entities WHERE id = ${id}`)[0].primary_photo_id, photos[0].image_id);
    await app.waitFor(`return document.querySelector('${panel} .tile.primary')?.dataset.photoId === '${photos[0].id}'`);
    await app.waitFor(`return [...document.querySelectorAll('${panel} .tile img')].every((i) => i.complete && i.naturalWidth > 0)`);
    await shot(app, 'entities-photos');

    await app.execute(`document.querySelector('${panel} .tile[data-photo-id="${photos[1].id}"] button[title="Make primary"]').click(); return true;`);
    await until(() => q(`SELECT primary_photo_id FROM entities WHERE id = ${id}`)[0].primary_photo_id === photos[1].image_id);
    await app.waitFor(`return document.querySelector('${panel} .tile.primary')?.dataset.photoId === '${photos[1].id}'`);

    await app.execute(`document.querySelector('${panel} .tile[data-photo-id="${photos[0].id}"] button[title="View full size"]').click(); return true;`);
    await app.find('.photo-lightbox img');
    await shot(app, 'entities-lightbox');
    await app.keys('\uE00C'); // Escape
    await app.waitFor("return !document.querySelector('.photo-lightbox')");
  });

  it('shows bytes that are no image as a plain tile, and removes a photo', async () => {
    const id = await maraVell();
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Photos');
    await app.find(`${panel} .photo-gallery`);
    await app.waitFor(`return !document.querySelector('${panel} .photo-gallery .loading')`);
    const stored = q(`SELECT COUNT(*) AS n FROM entity_photos WHERE entity_id = ${id}`)[0].n;
    await app.waitFor(`return document.querySelectorAll('${panel} .tile[data-photo-id]').length === ${stored}`);
    const corrupt = join(home.root, 'corrupt.png');
    writeFileSync(corrupt, 'these bytes are no picture');
    await app.type(`${panel} .photo-gallery input[type="file"]`, corrupt, { append: true });
    await app.waitFor(`return document.querySelectorAll('${panel} .tile[data-photo-id]').length === ${stored + 1}`);
    await app.find(`${panel} .tile .broken`);
    const [bad] = q(`SELECT id FROM entity_photos WHERE entity_id = ${id} ORDER BY sort_order DESC LIMIT 1`);
    await app.execute(`document.querySelector('${panel} .tile[data-photo-id="${bad.id}"] button[title="Remove photo"]').click(); return true;`);
    await app.waitFor(`return document.querySelectorAll('${panel} .tile[data-photo-id]').length === ${stored}`);
    assert.equal(q(`SELECT COUNT(*) AS n FROM entity_photos WHERE entity_id = ${id}`)[0].n, stored);
  });

  it('deletes an entity after asking', async () => {
    await maraVell();
    await openEntity(app, 'Mara Vell');
    await chooseTab(app, 'Entity Info');
    await app.clickText(`${panel} .delete button`, 'Delete Entity');
    await app.findByText(`${panel} .ep-confirm`, 'Delete "Mara Vell"?');
    await app.clickText(`${panel} .ep-confirm button`, 'Delete');
    await app.waitFor(`return document.querySelectorAll('${panel} .ep-row').length === 1`);
    assert.deepEqual(q('SELECT name FROM entities'), [{ name: 'Harbour' }]);
    assert.deepEqual(q('SELECT COUNT(*) AS n FROM entity_photos'), [{ n: 0 }]);
  });
});

describe('the entity configuration page', { skip }, () => {
  let app;
  const form = (type) => q(`SELECT value FROM project_settings WHERE key = 'entity_form_${type}'`)[0]?.value;
  const jq = (filter, json) => execFileSync('jq', ['-c', filter], { input: json }).toString().trim();
  const cards = `.entity-config .field-card`;

  before(async () => {
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await openProject(app);
    await app.click(`${panel} a[title="Entity Configuration"]`);
    await app.findByText('.entity-config h1', 'Entity Configuration');
  });
  after(() => app?.close());

  it('adds "Climate" to Place and stores every keystroke', async () => {
    await app.click('.entity-config .type-tabs button[data-type="place"]');
    await app.findByText('.entity-config', 'No fields yet. Add one below to start building the Place form.');
    await app.clickText('.entity-config button', 'Add Field');
    await app.find(`${cards} input[placeholder="Field label…"]`);
    await app.type(`${cards} input[placeholder="Field label…"]`, 'Cl', { append: true });
    await until(() => form('place')?.includes('"label":"Cl"'));
    await app.type(`${cards} input[placeholder="Field label…"]`, 'imate', { append: true });
    await until(() => form('place')?.includes('"label":"Climate"'));
    assert.equal(jq('[.[] | {label: .label, type: .type, options: .options}]', form('place')), '[{"label":"Climate","type":"text","options":[]}]');
    assert.match(jq('.[0].id', form('place')), /^"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"$/);
    assert.equal(jq('.[0] | keys_unsorted', form('place')), '["id","label","type","options"]');
    assert.equal(await text(app, '.entity-config .type-tabs button[data-type="place"] .count'), '1');
  });

  it('stores two options around an empty line as three', async () => {
    await app.execute(
      `const s = document.querySelector('${cards} select'); s.value = 'select'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await app.type(`${cards} textarea[placeholder="One option per line…"]`, `hot${ENTER}${ENTER}cold`, { append: true });
    await until(() => jq('.[0].options', form('place') ?? '[]') === '["hot","","cold"]');
    assert.equal(jq('.[0].type', form('place')), '"select"');
    await shot(app, 'entity-config');
  });

  it('removes the last field: stores "[]" and prunes its values from the entities', async () => {
    const fieldId = JSON.parse(form('place'))[0].id;
    const harbour = entityId('Harbour');
    await app.bridge('(t, id, json) => t.invoke("update_entity_custom_fields", { id, fieldsJson: json })', [
      harbour,
      JSON.stringify({ [fieldId]: 'hot', kept: 'x' }),
    ]);
    await app.click(`${cards} button[title="Remove field"]`);
    await app.findByText('.entity-config', 'No fields yet. Add one below to start building the Place form.');
    await until(() => form('place') === '[]');
    await until(() => q(`SELECT custom_fields FROM entities WHERE id = ${harbour}`)[0].custom_fields === '{"kept":"x"}');
  });

  it('swaps two fields by dragging the second above the first', async () => {
    await app.click('.entity-config .type-tabs button[data-type="character"]');
    await app.find(`${cards} input[placeholder="Field label…"]`);
    await app.clickText('.entity-config button', 'Add Field');
    await app.waitFor(`return document.querySelectorAll('${cards}').length === 2`);
    await app.execute(
      `const inputs = document.querySelectorAll('${cards} input'); inputs[1].focus(); return true;`,
    );
    await app.keys('Allegiance');
    await until(() => form('character')?.includes('Allegiance'));
    const before = JSON.parse(form('character'));
    assert.deepEqual(before.map((f) => f.label), ['Eye colour', 'Allegiance']);
    await app.drag(`${cards}[data-field-id="${before[1].id}"] .handle`, `${cards}[data-field-id="${before[0].id}"] .handle`, { offsetY: -12 });
    await until(() => JSON.parse(form('character'))[0].label === 'Allegiance');
    assert.deepEqual(JSON.parse(form('character')), [before[1], before[0]]);
    await shot(app, 'entity-config-swapped');
  });

  it('looks right in the dark theme', { skip: shots ? false : 'no screenshots asked for' }, async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await openProject(app);
    await row(app, 'Harbour');
    await shot(app, 'dark-entities-list');
    await openEntity(app, 'Harbour');
    await chooseTab(app, 'Entity Info');
    await shot(app, 'dark-entities-info');
    await chooseTab(app, 'Photos');
    await app.findByText(`${panel} .photo-gallery`, 'No photos yet');
    await shot(app, 'dark-entities-photos');
    await app.click(`${panel} a[title="Entity Configuration"]`);
    await app.find(`${cards} input[placeholder="Field label…"]`);
    await shot(app, 'dark-entity-config');
  });
});
