// The editor's word tools in the real executable: spell marks on a chapter planted with the real
// yjs/Tiptap packages, judged by the hunspell command on the carried dictionaries; the right-click
// menu and its suggestions (judged by `hunspell -a`); the word dialog and its synonyms (judged by
// `wn` on the carried WordNet files); a synonym put over a bold word (read back with the real
// yjs); the dictionary and ignore entries (rows read with sqlite3); the dictionary language of the
// home page's settings; and the palette panel, whose copy is read back with xclip.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { projectHome, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '../..');
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(root, 'frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const haveTools = ['hunspell', 'wn', 'xclip'].every((t) => spawnSync('which', [t]).status === 0);
const skip = !built
  ? 'the front end is not built'
  : !haveYjs
    ? 'the fixture packages are not installed'
    : !haveTools
      ? 'hunspell, wn or xclip is missing'
      : false;
const ESCAPE = '\uE00C';

const { home, settingsFile, q, writeSettings } = projectHome('harbour.tlw');

let Y;
let schema;
let prosemirrorJSONToYDoc;
let yDocToProsemirrorJSON;

// The planted chapter: items are text, or { b } for bold text.
const PARAGRAPHS = [
  ['Mara will recieve the letter tomorow, said Zorblat.'],
  ["NASA sent a DVD to McDonald and O'Brien, but nasa and Nasa did not."],
  [{ b: 'Th' }, 'ier ', { b: 'W' }, 'onderful iPod and a ', { b: 'bright' }, ' morning by the harbour.'],
  ['\u{1F600} Mara smiled at the wrld near ZORBLAT and zorblat.'],
  ['The colour of the sea was grey.'],
];
const ENTITY = 'Mara';

function plantedBytes() {
  const json = {
    type: 'doc',
    content: PARAGRAPHS.map((items) => ({
      type: 'paragraph',
      content: items.map((it) =>
        typeof it === 'string' ? { type: 'text', text: it } : { type: 'text', text: it.b, marks: [{ type: 'bold' }] },
      ),
    })),
  };
  const doc = prosemirrorJSONToYDoc(schema, json, 'prosemirror');
  const bytes = Array.from(Y.encodeStateAsUpdate(doc));
  doc.destroy();
  return bytes;
}

/** The stored chapter as ProseMirror JSON, decoded with the real yjs. */
function storedJSON(chapterId) {
  const [row] = q(`SELECT hex(content) AS hex FROM chapters WHERE id = ${chapterId}`);
  const doc = new Y.Doc();
  Y.applyUpdate(doc, Buffer.from(row.hex, 'hex'));
  const json = yDocToProsemirrorJSON(doc, 'prosemirror');
  doc.destroy();
  return json;
}

// ----- the oracles -----

/** hunspell -a's verdict lines for each input line: a list of groups, one per line sent. */
function hunspellGroups(lines, lang) {
  const r = spawnSync('hunspell', ['-d', join(root, 'src/data/hunspell', lang), '-a'], {
    input: lines.map((l) => `^${l}`).join('\n') + '\n',
    encoding: 'utf8',
  });
  const out = r.stdout.split('\n').slice(1);
  const groups = [];
  let group = [];
  for (const line of out) {
    if (line === '') {
      groups.push(group);
      group = [];
    } else {
      group.push(line);
    }
  }
  return groups.slice(0, lines.length);
}

const capitalised = (w) => w.charAt(0).toUpperCase() + w.slice(1);
const forms = (w) => [w, w.toLowerCase(), w.toLowerCase().replaceAll('\u2019', "'"), capitalised(w)];

/** The words the checker rejects in all four forms it tries (dictionary only). */
function rejected(words, lang) {
  const groups = hunspellGroups(words.flatMap(forms), lang);
  return words.filter((_, i) =>
    groups.slice(i * 4, i * 4 + 4).every((g) => !g.every((l) => /^[*+-]/.test(l))),
  );
}

/** The first suggestions of `hunspell -a` for a word. */
function hunspellSuggestions(word) {
  const [line] = hunspellGroups([word], 'en_US')[0];
  const m = /^& \S+ \d+ \d+: (.*)$/.exec(line);
  return m ? m[1].split(', ') : [];
}

/** The words of the first sense `wn` lists for a verb, less the word itself. */
function wnFirstSense(word) {
  const r = spawnSync('wn', [word, '-synsv'], {
    encoding: 'utf8',
    env: { ...process.env, WNSEARCHDIR: join(root, 'src/data/wordnet') },
  });
  const lines = r.stdout.split('\n');
  const at = lines.findIndex((l) => l.startsWith('Sense 1'));
  return lines[at + 1].split(', ').map((w) => w.trim()).filter((w) => w !== word);
}

/** The tokens the spell step tests in these block texts: edges trimmed, 2 or more characters,
 *  less the entity and the words declared good (in any letter case). */
function testedWords(blocks, skipWords = []) {
  const out = [];
  for (const text of blocks) {
    for (const m of text.matchAll(/[a-zA-Z\u00C0-\u024F'\u2019]+/g)) {
      const w = m[0].replace(/^['\u2019]+|['\u2019]+$/g, '');
      if (w.length >= 2 && w !== ENTITY && !skipWords.includes(w.toLowerCase()) && !out.includes(w)) {
        out.push(w);
      }
    }
  }
  return out;
}

// ----- the page -----

/** The words under the spell marks, one per mark, in document order. */
const marks = (app) =>
  app.execute(
    `const editor = document.querySelector('.prose-editor').editor;
     const plugin = editor.state.plugins.find((p) => p.key.startsWith('spellCheck$'));
     const s = plugin.getState(editor.state);
     const hidden = editor.view.dom.classList.contains('spell-stale');
     return s.stale || hidden ? [] : s.set.find().map((d) => editor.state.doc.textBetween(d.from, d.to));`,
  );

const distinct = (list) => [...new Set(list)];

/** The centre of a character inside the first occurrence of `text` in the editor. */
async function textPoint(app, text) {
  const rect = await app.execute(
    `const el = document.querySelector('.prose-editor');
     const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
     for (let n = walker.nextNode(); n; n = walker.nextNode()) {
       const i = n.data.indexOf(arguments[0]);
       if (i >= 0) {
         const r = document.createRange();
         r.setStart(n, i + 1);
         r.setEnd(n, i + 2);
         const b = r.getBoundingClientRect();
         return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
       }
     }
     return null;`,
    [text],
  );
  assert.ok(rect, `"${text}" is in the editor`);
  return rect;
}

async function pointer(app, { x, y }, button) {
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) },
          { type: 'pointerDown', button },
          { type: 'pointerUp', button },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
}

async function drag(app, from, to) {
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(from.x), y: Math.round(from.y) },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', duration: 150, origin: 'viewport', x: Math.round(to.x), y: Math.round(to.y) },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
}

async function keys(app, text) {
  const actions = [...text].flatMap((k) => [
    { type: 'keyDown', value: k },
    { type: 'keyUp', value: k },
  ]);
  await app.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await app.call('DELETE', '/actions');
}

const menuLabels = (app) =>
  app.execute(
    `return [...document.querySelectorAll('.editor-menu > *')].map((e) => e.getAttribute('role') === 'separator' ? '---' : e.textContent.trim());`,
  );

async function rightClick(app, word) {
  await pointer(app, await textPoint(app, word), 2);
  await app.waitFor(
    "const m = document.querySelector('.editor-menu'); return m && getComputedStyle(m).visibility === 'visible';",
  );
}

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

describe('word tools in the editor', { skip }, () => {
  let app;
  let chapterId;

  async function openChapter() {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
    await app.find('.prose-editor');
    await app.clickText('.chapters-sidebar button.select', 'Words');
    await app.findByText('.prose-editor', 'recieve');
    await app.execute(
      "document.querySelector('.prose-editor').editor.commands.setTextSelection(1); return true;",
    );
  }

  // The marks the editor should show: the words of its blocks (a block's text runs on across
  // formatting) that the checker rejects.
  const expectedMarks = async (lang, skipWords = []) => {
    const blocks = await app.execute(
      `const doc = document.querySelector('.prose-editor').editor.state.doc;
       const out = []; doc.forEach((b) => out.push(b.textContent)); return out;`,
    );
    return rejected(testedWords(blocks, skipWords), lang);
  };

  before(async () => {
    Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    ({ schema } = await import(join(ydocDir, 'schema.mjs')));
    ({ prosemirrorJSONToYDoc, yDocToProsemirrorJSON } = await import(
      join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js')
    ));
    writeSettings({ rightPanelWidth: 340 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Harbour');
    chapterId = await invoke(app, 'add_chapter', { title: 'Words' });
    await invoke(app, 'update_chapter_content', { id: chapterId, content: plantedBytes() });
    await invoke(app, 'create_entity', { name: ENTITY, entityType: 'character', description: '', color: '#b5473a' });
    await openChapter();
  });
  after(() => app?.close());

  it('marks exactly the words the checker rejects in every form, less the entity', async () => {
    const expected = await expectedMarks('en_US');
    // The fixture holds what it means to: acronyms and names pass, a bold first letter is one word.
    for (const w of ['recieve', 'tomorow', 'Thier', 'wrld', 'nasa', 'Nasa', 'colour']) {
      assert.ok(expected.includes(w), `${w} is rejected`);
    }
    for (const w of ['NASA', 'DVD', 'McDonald', "O'Brien", 'iPod', 'Wonderful', 'Th', 'ier']) {
      assert.ok(!expected.includes(w), `${w} is accepted`);
    }
    await until(async () => (await marks(app)).length > 0, 15_000);
    assert.deepEqual(distinct(await marks(app)), expected);
    await shot(app, 'marks-light');
  });

  it('shows the menu with the first suggestions, and the dialog on synonyms of the first one', async () => {
    await rightClick(app, 'recieve');
    assert.deepEqual(await menuLabels(app), [
      'Spelling & Synonyms...',
      'Word Palettes...',
      'Add to dictionary',
      '---',
      'Create entity "recieve"',
      'Ignore "recieve" for spell check',
      '---',
      'Add a Chapter Note',
      'Add to \u201cWords\u201d Kanban',
    ]);
    await shot(app, 'menu-light');
    await app.clickText('.editor-menu button', 'Spelling & Synonyms...');
    await app.find('.word-dialog');
    const suggestions = await app.execute(
      "return [...document.querySelectorAll('.word-dialog .suggestion')].map((e) => e.textContent.trim());",
    );
    const oracle = hunspellSuggestions('recieve');
    assert.equal(suggestions[0], 'receive');
    assert.deepEqual(suggestions.slice(0, 3), oracle.slice(0, 3));
    assert.equal(await app.execute("return document.querySelector('.word-dialog .for')?.textContent"), 'for "receive"');
    await app.find('.word-dialog .synonym');
    const synonyms = await app.execute(
      "return [...document.querySelectorAll('.word-dialog .synonym')].map((e) => e.textContent.trim());",
    );
    const first = wnFirstSense('receive');
    assert.deepEqual(synonyms.slice(0, first.length), first);
    // Looked up without the sentence: nothing was matched to a sense.
    assert.equal(await app.execute("return document.querySelector('.word-dialog .badge-sense')"), null);
    await shot(app, 'dialog-light');
    await keys(app, ESCAPE);
    await app.waitFor("return document.querySelector('.word-dialog') === null");
  });

  it('puts a chosen synonym over a bold word as plain text', async () => {
    await rightClick(app, 'bright');
    await app.clickText('.editor-menu button', 'Synonyms...');
    await app.find('.word-dialog .synonym');
    const chosen = await app.execute("return document.querySelector('.word-dialog .synonym').textContent.trim()");
    await app.click('.word-dialog .synonym');
    await app.waitFor("return document.querySelector('.word-dialog') === null");
    const stored = await until(() => {
      const para = storedJSON(chapterId).content[2];
      return para.content.some((n) => n.text?.includes(chosen)) ? para : null;
    }, 15_000);
    const node = stored.content.find((n) => n.text?.includes(chosen));
    assert.equal(node.marks ?? undefined, undefined, `"${chosen}" carries no formatting`);
    assert.ok(!stored.content.some((n) => n.text?.includes('bright')));
  });

  it('adds to the dictionary and ignores a word, and the marks go in every letter case', async () => {
    await until(async () => (await marks(app)).includes('tomorow'), 15_000);
    await rightClick(app, 'tomorow');
    await app.clickText('.editor-menu button', 'Add to dictionary');
    await until(() => q("SELECT word, source FROM custom_words WHERE word = 'tomorow'").length === 1);
    assert.deepEqual(q("SELECT source FROM custom_words WHERE word = 'tomorow'"), [{ source: 'user' }]);
    await app.waitFor("return document.querySelector('.editor-menu') === null");
    await until(async () => !(await marks(app)).includes('tomorow'), 15_000);

    await rightClick(app, 'Zorblat');
    await app.clickText('.editor-menu button', 'Ignore "Zorblat" for spell check');
    await until(() => q("SELECT word FROM ignored_words WHERE word = 'Zorblat'").length === 1);
    await until(async () => {
      const m = await marks(app);
      return m.length > 0 && !m.some((w) => w.toLowerCase() === 'zorblat');
    }, 15_000);
    assert.deepEqual(distinct(await marks(app)), await expectedMarks('en_US', ['tomorow', 'zorblat']));
  });

  it('opens the palette panel empty, keeps it on a backdrop click, copies a phrase and closes on Escape', async () => {
    await rightClick(app, 'letter');
    await app.clickText('.editor-menu button', 'Word Palettes...');
    await app.find('.palette-panel .group-row');
    assert.equal(await app.execute("return document.querySelector('.palette-panel .search-box input').value"), '');
    await app.waitFor("return document.activeElement === document.querySelector('.palette-panel .search-box input')");
    await pointer(app, { x: 6, y: 6 }, 0);
    // The click has been handled when the pointer action ends; a close would show by the next frames.
    await app.settled();
    assert.ok(await app.execute("return document.querySelector('.palette-panel') !== null"));
    await app.click('.palette-panel .group-row');
    await app.find('.palette-panel .group-view');
    if (!(await app.execute("return document.querySelector('.palette-panel .group-view .word') !== null"))) {
      await app.click('.palette-panel .section-toggle');
    }
    await app.find('.palette-panel .group-view .word');
    await app.settled();
    const box = await app.execute(
      `const w = [...document.querySelectorAll('.palette-panel .group-view .word')].find((e) => e.textContent.trim().includes(' ')) ?? document.querySelector('.palette-panel .group-view .word');
       const r = document.createRange(); r.selectNodeContents(w); const b = r.getBoundingClientRect();
       return { x: b.x, y: b.y + b.height / 2, right: b.right };`,
    );
    await drag(app, { x: box.x + 1, y: box.y }, { x: box.right - 1, y: box.y });
    const selected = (await app.execute('return getSelection().toString()')).trim();
    assert.ok(selected.length > 2, 'a phrase is highlighted');
    await app.findByText('.palette-panel .hint.copied', 'to clipboard');
    const message = await app.execute("return document.querySelector('.palette-panel .hint.copied').textContent");
    const chars = [...selected];
    const cut = chars.length > 60 ? `${chars.slice(0, 60).join('')}\u2026` : selected;
    assert.equal(message, `Copied "${cut}" to clipboard`);
    const clip = spawnSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', env: process.env });
    assert.equal(clip.stdout, selected);
    await shot(app, 'panel-light');
    await keys(app, ESCAPE);
    await app.waitFor("return document.querySelector('.palette-panel') === null");
  });

  it('stores "English (UK)" from the settings, and the next editor leaves "colour" unmarked', async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Settings');
    await app.findByText('.setting-row span', 'Dictionary language');
    await app.execute(
      `const row = [...document.querySelectorAll('.setting-row')].find((r) => r.textContent.includes('Dictionary language'));
       const s = row.querySelector('select'); s.value = 'en_GB'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await until(() => JSON.parse(readFileSync(settingsFile, 'utf8')).spellLanguage === 'en_GB');
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await openChapter();
    await until(async () => (await marks(app)).length > 0, 15_000);
    const shown = distinct(await marks(app));
    assert.ok(!shown.includes('colour'));
    assert.deepEqual(shown, await expectedMarks('en_GB', ['tomorow', 'zorblat']));
    await shot(app, 'marks-dark');
    await rightClick(app, 'recieve');
    await shot(app, 'menu-dark');
    await app.clickText('.editor-menu button', 'Spelling & Synonyms...');
    await app.find('.word-dialog .synonym');
    await shot(app, 'dialog-dark');
    await keys(app, ESCAPE);
    await rightClick(app, 'letter');
    await app.clickText('.editor-menu button', 'Word Palettes...');
    await app.find('.palette-panel .group-row');
    await shot(app, 'panel-dark');
    await keys(app, ESCAPE);
  });
});
