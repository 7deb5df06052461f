// The editor's search panel in the real executable, over chapters with accented letters and emoji
// before the hits: Ctrl+F into the text field, a text search and its jumps (the selection read back
// as the back end's character offset), an invalid pattern, a dialogue hit selecting its quotation,
// a relationship hit folding its long middle, a reviewed replacement whose saved text holds exactly
// the replacements made, and the chosen tool surviving a reopening of the project.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DARK_THEME as DARK, projectHome, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, folder, settingsFile, q, writeSettings } = projectHome('harbour.tlw');

const LONG_GAP = ' and the night was long and the stairs went on and on'.repeat(3);
const CHAPTERS = [
  [
    'Café crème 😀 the cat sat by the door. Señor Gato watched the cat.',
    '"Where is the cat?" asked Mara. 😀 The Keeper said nothing.',
    `Mara climbed the stairs${LONG_GAP}, until the Keeper came.`,
  ],
  ['Naïve 😀😀 the owl and a owl. Another 😀 owl at the tower, where the cat slept.'],
];

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const setting = (key) => q(`SELECT value FROM project_settings WHERE key = '${key}'`)[0]?.value;

// The editor's selection: its text as the page shows it, and the offset of its start in the
// chapter's plain text counted in characters, as the back end counts them.
const selection = (app) =>
  app.execute(`
    const ed = document.querySelector('.prose-editor').editor;
    const { from } = ed.state.selection;
    return [getSelection().toString(), Array.from(ed.state.doc.textBetween(0, from, '\\n\\n')).length];`);

const chooseTool = (app, label) => app.choosePanelOption('.search-panel', label);

const selectOption = (app, index, value) =>
  app.execute(
    "const s = document.querySelectorAll('.search-panel select')[arguments[0]]; s.value = arguments[1]; s.dispatchEvent(new Event('change', { bubbles: true })); return true;",
    [index, String(value)],
  );

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
  await app.find('.home-shell');
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
  await app.find('.prose-editor');
}

async function pressCtrlF(app) {
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'kb',
        actions: [
          { type: 'keyDown', value: '\uE009' },
          { type: 'keyDown', value: 'f' },
          { type: 'keyUp', value: 'f' },
          { type: 'keyUp', value: '\uE009' },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
}

describe('the search panel', { skip }, () => {
  let app;
  let chapters;
  let entities;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour');
    const first = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const second = await invoke(app, 'add_chapter', { title: 'Tower' });
    chapters = [first, second];
    for (const [i, paragraphs] of CHAPTERS.entries()) {
      const doc = prosemirrorJSONToYDoc(
        schema,
        { type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
        'prosemirror',
      );
      await invoke(app, 'update_chapter_content', { id: chapters[i], content: Array.from(Y.encodeStateAsUpdate(doc)) });
      doc.destroy();
    }
    const mara = await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: '#c0392b' });
    const keeper = await invoke(app, 'create_entity', { name: 'Keeper', entityType: 'character', description: '', color: '#2980b9' });
    entities = { mara, keeper };
    await openProject(app);
    await app.clickText('.right-panel .pt-tab', 'Search');
    await app.find('.search-panel');
  });
  after(() => app?.close());

  it('puts the cursor in the text field with its text selected on Ctrl+F', async () => {
    await app.type('.search-panel input[placeholder="Search manuscript..."]', 'harbour');
    await app.clickText('.right-panel .pt-tab', 'Notes');
    await app.waitFor("return !document.querySelector('.search-panel')");
    await app.click('.prose-editor');
    await pressCtrlF(app);
    await app.find('.search-panel input[placeholder="Search manuscript..."]');
    const focus = await app.waitFor(`
      const el = document.activeElement;
      return el?.matches('.search-panel input[placeholder="Search manuscript..."]') && [el.value, el.selectionStart, el.selectionEnd];`);
    // The panel's state went with the tab: the field is empty again, and focused.
    assert.deepEqual(focus, ['', 0, 0]);
    await app.type('.search-panel input[placeholder="Search manuscript..."]', 'lantern');
    await app.click('.prose-editor');
    await pressCtrlF(app);
    const again = await app.waitFor(`
      const el = document.activeElement;
      return el?.matches('.search-panel input[placeholder="Search manuscript..."]') && [el.value, el.selectionStart, el.selectionEnd];`);
    assert.deepEqual(again, ['lantern', 0, 7]);
  });

  it('counts the matches and selects each hit at its character offset', async () => {
    await app.type('.search-panel input[placeholder="Search manuscript..."]', 'cat\uE007');
    const line = await app.waitFor("return document.querySelector('.search-panel .count-line')?.textContent");
    assert.equal(line, '4 matches across 2 chapters');
    const hits = await invoke(app, 'text_search', {
      query: 'cat', caseSensitive: false, wholeWord: false, useRegex: false, fuzzy: false, mergeNearby: true,
    });
    const entries = await app.execute("return document.querySelectorAll('.search-panel .hit').length");
    assert.equal(entries, hits.results.length);
    const marks = await app.execute("return [...document.querySelectorAll('.search-panel .hit mark')].map((m) => m.textContent)");
    assert.ok(marks.length >= 4 && marks.every((m) => m.toLowerCase() === 'cat'), String(marks));
    await shot(app, 'search-text');
    // The last hit is in the other chapter, after emoji; the jump opens it and selects the hit.
    for (const i of [hits.results.length - 1, 0]) {
      const hit = hits.results[i];
      await app.execute('document.querySelectorAll(".search-panel .hit")[arguments[0]].click(); return true;', [i]);
      const sel = await until(async () => {
        const s = await selection(app);
        return s[0] === 'cat' && s[1] === hit.char_position && s;
      });
      assert.deepEqual(sel, ['cat', hit.char_position]);
      assert.equal(await app.execute("return document.querySelector('.chapters-sidebar .chapter-row.active .title')?.textContent.trim()"), hit.chapter_title);
    }
  });

  it('shows "No results found." for an invalid pattern', async () => {
    await app.clickText('.search-panel .mode', '.* Regex');
    await app.findByText('.search-panel .help-title', 'Pattern Search');
    await app.type('.search-panel input[placeholder="Search manuscript..."]', 'cat(\uE007');
    await app.findByText('.search-panel .status', 'No results found.');
    await app.clickText('.search-panel .mode', 'Standard');
  });

  it('selects the whole quotation of a dialogue hit', async () => {
    await chooseTool(app, 'Dialogue Search');
    await app.type('.search-panel input[placeholder="Search within dialogue..."]', 'cat\uE007');
    assert.equal(await app.waitFor("return document.querySelector('.search-panel .count-line')?.textContent"), '1 match in dialogue');
    await shot(app, 'search-dialogue');
    await app.click('.search-panel .hit');
    const sel = await until(async () => {
      const s = await selection(app);
      return s[0].startsWith('"Where') && s;
    });
    assert.equal(sel[0], '"Where is the cat?"');
    assert.equal(sel[1], Array.from(CHAPTERS[0][0]).length + 2);
  });

  it('folds the long middle of a relationship hit', async () => {
    await chooseTool(app, 'Relationship Search');
    await selectOption(app, 0, entities.mara);
    await selectOption(app, 1, entities.keeper);
    await app.clickText('.search-panel .relationship-form button', 'Search');
    await app.waitFor("return /^\\d+ results?$/.test(document.querySelector('.search-panel .count-line')?.textContent ?? '')");
    const folds = await app.execute("return [...document.querySelectorAll('.search-panel .fold')].map((b) => b.textContent)");
    assert.ok(folds.length >= 1 && folds.every((f) => /^~~ [\d,]+ chars ~~$/.test(f)), String(folds));
    const colours = await app.execute(
      "return [...new Set([...document.querySelectorAll('.search-panel mark.entity-mark')].map((m) => m.textContent + ' ' + getComputedStyle(m).color))]",
    );
    assert.deepEqual(colours.sort(), ['Keeper rgb(41, 128, 185)', 'Mara rgb(192, 57, 43)']);
    await shot(app, 'search-relationship');
    await app.clickText('.search-panel .fold', '~~');
    await app.findByText('.search-panel .fold', 'collapse');
    assert.ok(await app.execute('return document.querySelector(".search-panel .results").textContent.includes(arguments[0])', [LONG_GAP.trim()]));
    await shot(app, 'search-relationship-open');
    await app.clickText('.search-panel .fold', 'collapse');
    await app.waitFor("return ![...document.querySelectorAll('.search-panel .fold')].some((b) => b.textContent === 'collapse')");
    assert.ok(!(await app.execute('return document.querySelector(".search-panel .results").textContent.includes(arguments[0])', [LONG_GAP.trim()])));
  });

  it('replaces two matches of a chapter and skips one, and the saved text holds exactly those', async () => {
    await chooseTool(app, 'Find & Replace');
    await app.type('.search-panel input[placeholder="Text to find..."]', 'owl');
    await app.type('.search-panel input[placeholder="Replacement text..."]', 'heron');
    await app.clickText('.search-panel button', 'Find matches');
    await app.findByText('.search-panel .position', 'Match 1 of 3');
    await until(async () => (await selection(app))[0] === 'owl');
    // The preview marks the match under review, not another "owl" nearer the middle of its context.
    const beforeMark = await app.execute(`
      const p = document.querySelector('.search-panel .preview');
      const r = document.createRange();
      r.setStart(p, 0);
      r.setEndBefore(p.querySelector('mark'));
      return r.toString().trim();`);
    assert.equal(beforeMark, 'Naïve 😀😀 the');
    await shot(app, 'search-replace');
    await app.clickText('.search-panel .review-actions button', 'Replace');
    await app.findByText('.search-panel .position', 'Match 1 of 2');
    await app.findByText('.search-panel .counts', '1 replaced · 0 skipped');
    await app.clickText('.search-panel .review-actions button', 'Skip');
    await app.findByText('.search-panel .position', 'Match 2 of 2');
    await app.clickText('.search-panel .review-actions button', 'Replace');
    await app.findByText('.search-panel .done', 'Done.');
    await app.findByText('.search-panel .counts', '2 replaced · 1 skipped');
    await shot(app, 'search-replace-done');
    const expected = 'Naïve 😀😀 the heron and a owl. Another 😀 heron at the tower, where the cat slept.';
    const text = () => app.bridge('(t, id) => t.invoke("test_chapter_text", { id })', [chapters[1]]).then((r) => r.ok);
    await until(async () => (await text()) === expected).catch(() => null);
    assert.equal(await text(), expected);
  });

  it('keeps the chosen tool when the project is reopened', async () => {
    await until(() => {
      const state = JSON.parse(setting('panel_view_state') ?? '{}');
      return state.tab === 'search' && state.searchTab === 'replace';
    });
    await openProject(app);
    await app.findByText('.search-panel .ps-btn', 'Find & Replace');
    await chooseTool(app, 'Dialogue Search');
    await until(() => JSON.parse(setting('panel_view_state') ?? '{}').searchTab === 'dialogue');
  });

  it('draws every tool in the dark theme', async () => {
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, rightPanelWidth: 420, themePreset: 'dark', themeOverrides: DARK }));
    await openProject(app);
    await app.find('.search-panel');
    await chooseTool(app, 'Text Search');
    await app.type('.search-panel input[placeholder="Search manuscript..."]', 'cat\uE007');
    await app.find('.search-panel .count-line');
    await shot(app, 'search-text-dark');
    await chooseTool(app, 'Dialogue Search');
    await app.type('.search-panel input[placeholder="Search within dialogue..."]', 'cat\uE007');
    await app.find('.search-panel .count-line');
    await shot(app, 'search-dialogue-dark');
    await chooseTool(app, 'Relationship Search');
    await selectOption(app, 0, entities.mara);
    await selectOption(app, 1, entities.keeper);
    await app.clickText('.search-panel .relationship-form button', 'Search');
    await app.find('.search-panel .count-line');
    await shot(app, 'search-relationship-dark');
    await chooseTool(app, 'Find & Replace');
    await app.type('.search-panel input[placeholder="Text to find..."]', 'cat');
    await app.type('.search-panel input[placeholder="Replacement text..."]', 'lynx');
    await app.clickText('.search-panel button', 'Find matches');
    await app.find('.search-panel .review');
    await shot(app, 'search-replace-dark');
    await app.clickText('.search-panel button', 'Stop');
  });
});
