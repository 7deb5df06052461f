// What the screen shows is what the data holds, in the real executable: a manuscript compared with
// its own stored analysis shows no rank change and no NEW word (an entity excluded on both sides,
// words rarer than the stored list keeps marked as such), Similar Phrasing shows a quoted
// sentence's quotation marks once, and the home page's Settings show hand-edited values that are
// none of their choices as they are. Dialogue typed key by key opens its sentences with capitals.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENTER, projectHome, startApp } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, q, writeSettings } = projectHome('shore.tlw');

// lantern 6 (a thing of the story bible), harbour 5, tide 4, over, dusk and rocks 3 (words of 4 bytes
// or more).
const PARAGRAPHS = [
  'The lantern swung over the harbour wall. The lantern was old, and the harbour was older still.',
  '“I think the tide will turn before the lantern fails at dusk,” said Mara.',
  'The harbour slept. The tide came over the rocks, the lantern held, the rocks shone.',
  'Mara said, “I think the tide will turn before the lantern fails at dusk.” The harbour slept; the tide rose over the rocks at dusk; the lantern and the harbour held.',
];

const rows = (app, column) =>
  app.execute(
    `return [...document.querySelectorAll('.columns ${column} .row')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim())`,
  );

describe('views that show what is stored', { skip }, () => {
  let app;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({
      rightPanelWidth: 460,
      uiScale: 1.2,
      editorWidth: 'extra-wide',
      keySoundSet: 'marimba',
      spellLanguage: 'de_DE',
    });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Shore');
    const chapter = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const doc = prosemirrorJSONToYDoc(
      schema,
      { type: 'doc', content: PARAGRAPHS.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
      'prosemirror',
    );
    await app.invoke('update_chapter_content', { id: chapter, content: Array.from(Y.encodeStateAsUpdate(doc)) });
    doc.destroy();
    await app.invoke('create_entity', { name: 'Lantern', entityType: 'thing', description: '', color: '#c0392b' });
    // The manuscript's own analysis, as "my library" stores it: every word seen 5 times or more.
    const frequency = (await app.invoke('word_frequency', { minLength: 1, minCount: 5, windowSize: null })).map(
      ({ word, total_count }) => ({ word, total_count }),
    );
    const book = await app.invoke('save_library_book', {
      target: 'user',
      title: 'Shore (saved)',
      author: 'A. Nobody',
      source: 'shore.tlw',
      wordCount: 120,
      analysesJson: JSON.stringify({ frequency }),
    });
    await app.invoke('set_project_setting', { key: 'comparative_book_id', value: book });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/shore.tlw' });
    await app.find('.prose-editor');
    await app.clickText('.right-panel .pt-tab', 'Analysis');
    await app.find('.analysis-panel');
  });
  after(() => app?.close());

  it('compares the manuscript with its own stored analysis without a difference', async () => {
    await app.waitFor("return document.querySelector('.analysis-panel .compare')?.textContent.includes('Shore (saved)')");
    await app.clickText('.analysis-panel button', 'Scan Manuscript');
    await app.find('.analysis-panel .columns');
    // "lantern" is excluded from both columns; "tide" (4), "over", "dusk" and "rocks" (3) are rarer
    // than the stored list keeps.
    assert.deepEqual(await rows(app, '.column:first-child'), [
      '#1 harbour 5× —',
      '#2 tide 4× <5',
      '#3 over 3× <5',
      '#4 dusk 3× <5',
      '#5 rocks 3× <5',
    ]);
    assert.deepEqual(await rows(app, '.theirs'), ['#1 harbour 5× —']);
    await app.shot('self-comparison');
    // Without the exclusion, "lantern" stands first in both columns.
    await app.clickText('.analysis-panel label', 'Things');
    await app.waitFor("return document.querySelectorAll('.columns .theirs .row').length === 2");
    assert.deepEqual(await rows(app, '.theirs'), ['#1 lantern 6× —', '#2 harbour 5× —']);
    assert.deepEqual((await rows(app, '.column:first-child')).slice(0, 2), ['#1 lantern 6× —', '#2 harbour 5× —']);
  });

  it('shows a quoted sentence with its own quotation marks once', async () => {
    await app.choosePanelOption('.analysis-panel', 'Similar Phrasing');
    await app.clickText('.analysis-panel button', 'Find Similar Phrases');
    await app.findByText('.similar-tool .found', '1 group found');
    const sentences = await app.execute(
      "return [...document.querySelectorAll('.similar-tool .occurrence-row .sentence')].map((e) => e.textContent)",
    );
    assert.deepEqual(sentences, [
      '“I think the tide will turn before the lantern fails at dusk,” said Mara.',
      'Mara said, “I think the tide will turn before the lantern fails at dusk.”',
    ]);
    await app.shot('similar-quoted');
  });

  it('capitalises a sentence that opens with a quotation mark, typed key by key', async () => {
    await app.execute(
      `const el = document.querySelector('.prose-editor'); el.focus();
       const r = document.createRange(); r.selectNodeContents(el); r.collapse(false);
       const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
    );
    await app.waitFor(
      `const { state } = document.querySelector('.prose-editor').editor;
       return state.selection.empty && state.selection.from === state.selection.constructor.atEnd(state.doc).from;`,
    );
    await app.keys(`${ENTER}"hello," she said. 'it's late.' don't go.`);
    const last = "return document.querySelector('.prose-editor').editor.state.doc.lastChild.textContent";
    await app.waitFor(`${last}.endsWith('go.')`);
    assert.equal(await app.execute(last), '“Hello,” she said. ‘It’s late.’ Don’t go.');
    await app.shot('capitals-after-quotes');
  });

  it('shows hand-edited settings that are none of the choices as they are', async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await app.clickText('.home-sidebar button', 'Settings');
    await app.findByText('.view h1', 'Settings');
    const shown = await app.execute(
      `return Object.fromEntries([...document.querySelectorAll('.view label.setting-row')]
         .filter((l) => l.querySelector('select'))
         .map((l) => [l.querySelector('span').textContent, l.querySelector('select').selectedOptions[0]?.textContent.trim() ?? '']));`,
    );
    assert.equal(shown['Dictionary language'], 'de_DE');
    assert.equal(shown['Text size'], '1.2');
    assert.equal(shown['Text width'], 'extra-wide');
    assert.equal(shown['Measurement unit'], 'Inches (in)');
    // Typing sounds is a select only where sound sets are installed.
    if ('Typing sounds' in shown) assert.equal(shown['Typing sounds'], 'marimba');
    assert.equal(await app.execute('return document.documentElement.style.fontSize'), '16.8px');
    await app.shot('home-settings-unlisted');
  });
});
