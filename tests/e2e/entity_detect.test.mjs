// The entities panel's Detect and References views in the real executable, on a two-chapter
// manuscript: candidates by count, the go-to cycle through the chapters, a context holding markup
// shown as text, a candidate added as a place and not proposed again, the alias picker, "Ignore",
// and a reference jumping into its chapter. The project file is read with sqlite3 after each step.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { projectHome, shotsDir as shots, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, q, writeSettings } = projectHome('quay.tlw');
const panel = '.right-panel .entities-panel';

const CHAPTERS = [
  [
    'Arrival',
    [
      'The crew hailed Orla from the quay, and the skiff bumped Kestrel pier.',
      'At dusk we found Orla by the sign that read <b>Kestrel</b> in faded paint.',
    ],
  ],
  [
    'Storm',
    [
      'By morning the storm had reached Kestrel and the gulls fled; we lost Orla in the rain.',
      'Nobody slept in Kestrel that night.',
      'Later Tamsin rowed out; Tamsin called and Tamsin waited.',
    ],
  ],
];

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const card = (text) => `${panel} .detect-view li.card[data-candidate="${text}"]`;
const cards = (app) =>
  app.execute(`return [...document.querySelectorAll('${panel} .detect-view li.card')].map((e) => e.dataset.candidate)`);

/** The editor's selected text and the text just before it. */
const selection = (app) =>
  app.execute(
    `const ed = document.querySelector('.prose-editor')?.editor; if (!ed) return null;
     const { from, to } = ed.state.selection;
     return { text: ed.state.doc.textBetween(from, to), before: ed.state.doc.textBetween(Math.max(0, from - 9), from) };`,
  );

async function openDetect(app, found) {
  await app.clickText(`${panel} button`, 'Detect');
  await app.findByText(`${panel} .detect-view .found`, found);
}

describe('the Detect and References views', { skip }, () => {
  let app;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Quay');
    const first = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const ids = [first, await invoke(app, 'add_chapter', { title: 'Storm' })];
    await invoke(app, 'rename_chapter', { id: first, title: 'Arrival' });
    for (const [i, [, paragraphs]] of CHAPTERS.entries()) {
      const doc = prosemirrorJSONToYDoc(
        schema,
        { type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
        'prosemirror',
      );
      await invoke(app, 'update_chapter_content', { id: ids[i], content: Array.from(Y.encodeStateAsUpdate(doc)) });
      doc.destroy();
    }
    await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: '#c0392b' });
    await invoke(app, 'create_entity', { name: 'Wren', entityType: 'character', description: '', color: '#123456' });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/quay.tlw' });
    await app.find('.prose-editor');
    await app.findByText(`${panel} .ep-row`, 'Mara');
  });
  after(() => app?.close());

  it('lists the candidates by count and browses one through both chapters', async () => {
    await openDetect(app, '3 candidates found');
    assert.deepEqual(await cards(app), ['Kestrel', 'Orla', 'Tamsin']);
    const steps = [];
    for (let i = 0; i < 4; i++) {
      await app.click(`${card('Orla')} button.goto`);
      const pos = await app.waitFor(`return document.querySelector('${card('Orla')} .goto .pos')?.textContent`);
      await until(async () => (await selection(app))?.text === 'Orla');
      const badge = await app.execute(`return document.querySelector('${card('Orla')} .badge')?.textContent`);
      steps.push([pos, badge]);
    }
    assert.deepEqual(steps, [
      ['1/3', 'Arrival'],
      ['2/3', 'Arrival'],
      ['3/3', 'Storm'],
      ['1/3', 'Arrival'],
    ]);
    // The second location's context holds "<b>" as text; only the candidate is bold.
    await app.click(`${card('Kestrel')} button.goto`);
    await app.click(`${card('Kestrel')} button.goto`);
    await app.findByText(`${card('Kestrel')} .goto .pos`, '2/4');
    const context = await app.execute(
      `const p = document.querySelector('${card('Kestrel')} .context');
       return { text: p.textContent, bold: [...p.querySelectorAll('strong')].map((e) => e.textContent), markup: p.querySelectorAll('b').length };`,
    );
    assert.match(context.text, /<b>Kestrel<\/b>/);
    // (The context reaches back to the mention of the paragraph before.)
    assert.deepEqual([context.bold, context.markup], [['Kestrel', 'Kestrel'], 0]);
    // Browsing Kestrel ended Orla's turn.
    assert.equal(await app.execute(`return document.querySelector('${card('Orla')} .goto .pos')`), null);
    await shot(app, 'detect');
  });

  it('adds a candidate as a place, which a re-scan no longer proposes', async () => {
    await app.click(`${card('Kestrel')} button[title="Add as place"]`);
    await until(() => q("SELECT id FROM entities WHERE name = 'Kestrel'").length === 1);
    assert.deepEqual(q("SELECT entity_type, color FROM entities WHERE name = 'Kestrel'"), [
      { entity_type: 'place', color: '#6a4c2d' },
    ]);
    await until(async () => !(await cards(app)).includes('Kestrel'));
    await app.click(`${panel} .detect-view button[title="Re-scan"]`);
    await app.findByText(`${panel} .detect-view .found`, '2 candidates found');
    assert.deepEqual(await cards(app), ['Orla', 'Tamsin']);
  });

  it('keeps one alias picker open and links a candidate as an alias', async () => {
    const alias = (text) => `${card(text)} button[title="Link as alias to existing entity"]`;
    const open = () => app.execute(`return [...document.querySelectorAll('${panel} .alias-picker')].map((e) => e.closest('li').dataset.candidate)`);
    await app.click(alias('Tamsin'));
    await app.click(alias('Orla'));
    assert.deepEqual(await open(), ['Orla']);
    await app.click(alias('Orla'));
    assert.deepEqual(await open(), []);
    await app.click(alias('Tamsin'));
    await app.findByText(`${card('Tamsin')} .alias-picker p`, 'Link "Tamsin" as alias of:');
    await app.clickText(`${card('Tamsin')} .alias-picker button`, 'Mara');
    await until(() => q("SELECT alias FROM aliases WHERE alias = 'Tamsin'").length === 1);
    await until(async () => (await cards(app)).join() === 'Orla');
    await app.findByText(`${panel} .detect-view .found`, '1 candidate found');
  });

  it('ignores a candidate', async () => {
    await app.click(`${card('Orla')} button[title="Ignore"]`);
    await until(() => q("SELECT word FROM ignored_words WHERE word = 'Orla'").length === 1);
    await app.click(`${panel} .detect-view button[title="Re-scan"]`);
    await app.findByText(`${panel} .detect-view p`, 'No new entity candidates found.');
  });

  it('lists the references of an entity and jumps to one in another chapter', async () => {
    await app.clickText(`${panel} .detect-view .ep-back`, '←');
    await app.clickText(`${panel} .ep-row .name`, 'Kestrel');
    await app.click(`${panel} .entity-view button[title="Find references"]`);
    await app.findByText(`${panel} .references-view .total`, '4 mentions');
    const groups = await app.execute(
      `return [...document.querySelectorAll('${panel} .references-view section')].map((s) => [s.querySelector('.title').textContent, s.querySelectorAll('li').length])`,
    );
    // Mentions whose contexts touch share one reference.
    assert.deepEqual(groups, [
      ['Arrival', 1],
      ['Storm', 1],
    ]);
    const markup = await app.execute(`return document.querySelectorAll('${panel} .references-view li b').length`);
    assert.equal(markup, 0);
    await shot(app, 'references');
    await app.execute(
      `document.querySelectorAll('${panel} .references-view section')[1].querySelector('button[title="Jump to this reference"]').click(); return true;`,
    );
    await until(async () => {
      const s = await selection(app);
      return s?.text === 'Kestrel' && s.before === ' reached ';
    });
  });

  it('shows an entity without mentions as such', async () => {
    await app.clickText(`${panel} .references-view .ep-back`, '← List');
    await app.clickText(`${panel} .ep-row .name`, 'Mara');
    await app.click(`${panel} .entity-view button[title="Find references"]`);
    // Tamsin is Mara's alias now: three mentions in the second chapter.
    await app.findByText(`${panel} .references-view .total`, '3 mentions');
    await app.clickText(`${panel} .references-view .ep-back`, '← List');
    await app.clickText(`${panel} .ep-row .name`, 'Wren');
    await app.click(`${panel} .entity-view button[title="Find references"]`);
    await app.findByText(`${panel} .references-view p`, 'No references found in the manuscript.');
  });

  it('looks right in the dark theme', { skip: shots ? false : 'no screenshots asked for' }, async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await invoke(app, 'remove_ignored_word', { word: 'Orla' });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/quay.tlw' });
    await app.find('.prose-editor');
    await app.clickText('.right-panel .pt-tabs [role="tab"]', 'Entities');
    await openDetect(app, '1 candidate found');
    await app.click(`${card('Orla')} button.goto`);
    await app.click(`${card('Orla')} button[title="Link as alias to existing entity"]`);
    await shot(app, 'detect-dark');
    await app.clickText(`${panel} .detect-view .ep-back`, '←');
    await app.clickText(`${panel} .ep-row .name`, 'Kestrel');
    await app.click(`${panel} .entity-view button[title="Find references"]`);
    await app.findByText(`${panel} .references-view .total`, '4 mentions');
    await shot(app, 'references-dark');
  });
});
