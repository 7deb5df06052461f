// Notes and branches in the real executable: a planning note added from the right-click menu and
// listed at once; chapter notes added from the right-click menu, typed, reloaded and deleted (rows
// and markers in the stored document); a version of a chapter with two notes and a state marker,
// made live again after the live text changed; a branch stamped, edits tracked and hidden, one
// change pushed and the rest discarded. Stored documents are read with the real yjs, as the fixture
// script writes them.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ELEMENT, projectHome, shotsDir as shots, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, q, writeSettings } = projectHome('harbour.tlw');

let Y;
let schema;
let prosemirrorJSONToYDoc;

/** The note and state markers of a stored chapter document, in document order. */
function storedMarkers(chapterId) {
  const [row] = q(`SELECT hex(content) AS hex FROM chapters WHERE id = ${chapterId}`);
  const doc = new Y.Doc();
  Y.applyUpdate(doc, Buffer.from(row.hex, 'hex'));
  const out = [];
  const walk = (node) => {
    for (const child of node.toArray()) {
      if (!(child instanceof Y.XmlElement)) {
        continue;
      }
      if (child.nodeName === 'noteMarker') {
        out.push({ note: Number(child.getAttribute('commentId')), len: Number(child.getAttribute('highlightLen')) });
      } else if (child.nodeName === 'stateMarker') {
        out.push({ state: Number(child.getAttribute('stateId')) });
      } else {
        walk(child);
      }
    }
  };
  walk(doc.getXmlFragment('prosemirror'));
  doc.destroy();
  return out;
}

/** A stored chapter document as markup, tracked changes included (their marks as elements). */
function storedMarkup(chapterId) {
  const [row] = q(`SELECT hex(content) AS hex FROM chapters WHERE id = ${chapterId}`);
  const doc = new Y.Doc();
  Y.applyUpdate(doc, Buffer.from(row.hex, 'hex'));
  const markup = doc.getXmlFragment('prosemirror').toString();
  doc.destroy();
  return markup;
}

/** A chapter document of paragraphs; an item is text or a marker object. */
function chapterBytes(paragraphs) {
  const json = {
    type: 'doc',
    content: paragraphs.map((items) => ({
      type: 'paragraph',
      content: items.map((it) =>
        typeof it === 'string'
          ? { type: 'text', text: it }
          : it.note !== undefined
            ? { type: 'noteMarker', attrs: { commentId: it.note, highlightLen: it.len } }
            : { type: 'stateMarker', attrs: { stateId: it.state, stateType: 'fact' } },
      ),
    })),
  };
  const doc = prosemirrorJSONToYDoc(schema, json, 'prosemirror');
  const bytes = Array.from(Y.encodeStateAsUpdate(doc));
  doc.destroy();
  return bytes;
}

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const editorText = (app) => app.execute("return document.querySelector('.prose-editor')?.innerText ?? ''");
const liveChapters = () => q('SELECT id FROM chapters WHERE deleted = 0 AND version_of IS NULL ORDER BY sort_order, id').map((r) => r.id);

/** Selects the first occurrence of `text` in the editor and answers the centre of its box. */
async function selectText(app, text) {
  await app.restingRect('.prose-editor');
  const rect = await app.execute(
    `const el = document.querySelector('.prose-editor');
     el.focus();
     const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
     for (let n = walker.nextNode(); n; n = walker.nextNode()) {
       const i = n.data.indexOf(arguments[0]);
       if (i >= 0) {
         const r = document.createRange();
         r.setStart(n, i);
         r.setEnd(n, i + arguments[0].length);
         const s = getSelection(); s.removeAllRanges(); s.addRange(r);
         const b = r.getBoundingClientRect();
         return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
       }
     }
     return null;`,
    [text],
  );
  assert.ok(rect, `"${text}" is in the editor`);
  // The editor takes a selection made in the page from the next selectionchange event.
  await app.waitFor(
    `const { state } = document.querySelector('.prose-editor').editor;
     return state.doc.textBetween(state.selection.from, state.selection.to) === arguments[0];`.replace('arguments[0]', JSON.stringify(text)),
  );
  return rect;
}

/** The box centre of the first occurrence of `text` in the editor, without selecting. */
async function textPoint(app, text) {
  await app.restingRect('.prose-editor');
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

async function typeKeys(app, text) {
  const actions = [...text].flatMap((k) => [
    { type: 'keyDown', value: k },
    { type: 'keyUp', value: k },
  ]);
  await app.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await app.call('DELETE', '/actions');
}

async function focusEnd(app) {
  await app.execute(
    `const el = document.querySelector('.prose-editor'); el.focus();
     const r = document.createRange(); r.selectNodeContents(el); r.collapse(false);
     const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
  );
  await app.waitFor(
    `const { state } = document.querySelector('.prose-editor').editor;
     return state.selection.empty && state.selection.from === state.selection.constructor.atEnd(state.doc).from;`,
  );
}

const shot = (app, name) => app.shot(name);

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
  await app.find('.prose-editor');
}

describe('notes, versions and branches in the editor', { skip }, () => {
  let app;
  let first;

  before(async () => {
    Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    ({ schema } = await import(join(ydocDir, 'schema.mjs')));
    ({ prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js')));
    writeSettings({ rightPanelWidth: 340 });
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour');
    [first] = liveChapters();
    await focusEnd(app);
    await typeKeys(app, 'The lighthouse keeper watched the grey sea below.');
    await until(async () => (await invoke(app, 'test_chapter_text', { id: first })).startsWith('The lighthouse'));
  });
  after(() => app?.close());

  it('lists a planning note added from the editor menu in the Notes tab at once', async () => {
    await app.clickText('.right-panel .pt-tab', 'Notes');
    await app.findByText('.notes-panel .empty p', 'No notes yet');
    await shot(app, 'notes-kanban-before');
    await pointer(app, await selectText(app, 'grey sea'), 2);
    await app.clickText('.editor-menu button', 'Add to \u201cChapter 1\u201d Kanban');
    const [note] = await until(() => {
      const rows = q(`SELECT id, description FROM chapter_planning_notes WHERE chapter_id = ${first}`);
      return rows.length > 0 && rows;
    });
    assert.equal(note.description, 'grey sea');
    await app.findByText('.notes-panel h4', 'Kanban Notes');
    await app.findByText('.notes-panel .item.kanban .text', 'grey sea');
    assert.equal(await app.execute("return document.querySelector('.notes-panel .empty')"), null);
    await shot(app, 'notes-kanban-after');
    // The cases below count the chapter's notes without it.
    await invoke(app, 'delete_chapter_planning_note', { id: note.id });
  });

  it('adds a note on a selection and on a bare word, keeps what is typed, and deletes one marker first', async () => {
    await pointer(app, await selectText(app, 'lighthouse keeper'), 2);
    await app.clickText('.editor-menu button', 'Add a Chapter Note');
    const area = await app.find('.notes-panel textarea');
    await app.call('POST', `/element/${area}/click`, {});
    await app.call('POST', `/element/${area}/value`, { text: 'who keeps the light' });
    // (Text typed into a field arrives without the Shift key, so it is all lower case.)
    // A click back into the text blurs the note, which saves it.
    await pointer(app, await textPoint(app, 'below'), 0);
    await until(() => q('SELECT note_text FROM comments')[0]?.note_text === 'who keeps the light');

    await app.clickText('.notes-panel button.back', 'Back to all notes');
    await pointer(app, await textPoint(app, 'sea'), 2);
    await app.clickText('.editor-menu button', 'Add a Chapter Note');
    await app.find('.notes-panel textarea');
    const comments = q('SELECT id, chapter_id, note_text FROM comments ORDER BY id');
    assert.equal(comments.length, 2);
    assert.ok(comments.every((c) => c.chapter_id === first));
    const [keeper, sea] = comments.map((c) => c.id);
    await until(() => storedMarkers(first).length === 2);
    assert.deepEqual(storedMarkers(first), [
      { note: keeper, len: 'lighthouse keeper'.length },
      { note: sea, len: 'sea'.length },
    ]);
    assert.equal(await app.execute("return document.querySelectorAll('.prose-editor .comment-highlight').length"), 2);
    await shot(app, 'notes-note-view');

    // Reloaded: the list in document order, the typed text and the empty note.
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await openProject(app);
    await app.clickText('.right-panel .pt-tab', 'Notes');
    await app.findByText('.notes-panel h4', 'Inline Notes');
    const items = await app.execute("return [...document.querySelectorAll('.notes-panel .item .text')].map((e) => e.textContent.trim())");
    assert.deepEqual(items, ['who keeps the light', 'Empty note']);
    assert.equal(await app.execute("return document.querySelector('.right-panel [data-tab-id=notes] .pt-count')?.textContent"), '2');
    await shot(app, 'notes-list');

    // Delete the first: two steps, the marker goes, then the row.
    await app.clickText('.notes-panel .item', 'who keeps the light');
    await app.clickText('.notes-panel button', 'Delete');
    await app.clickText('.notes-panel button', 'Confirm delete');
    await until(() => q('SELECT id FROM comments').length === 1);
    assert.deepEqual(q('SELECT id FROM comments').map((c) => c.id), [sea]);
    await until(() => storedMarkers(first).length === 1);
    assert.deepEqual(storedMarkers(first), [{ note: sea, len: 3 }]);
  });

  /**
   * The second chapter, with two notes, a state marker and an older version, shown in the editor.
   * The case before makes them; they are made here through the commands when it did not.
   */
  async function versionedChapter() {
    let second = liveChapters()[1];
    if (second === undefined) {
      const entity = await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: null });
      second = await invoke(app, 'add_chapter', { title: 'Chapter 2' });
      const c1 = await invoke(app, 'add_comment', { chapterId: second, noteText: 'her boat' });
      const c2 = await invoke(app, 'add_comment', { chapterId: second, noteText: 'the tide' });
      const s1 = await invoke(app, 'add_state_marker', { entityId: entity, chapterId: second });
      const content = chapterBytes([
        ['Mara rowed ', { note: c1, len: 8 }, 'her boat out ', { state: s1 }, 'past the breakwater.'],
        [{ note: c2, len: 8 }, 'the tide turned at dusk.'],
      ]);
      await invoke(app, 'update_chapter_content', { id: second, content });
    }
    if (q(`SELECT id FROM chapters WHERE version_of = ${second}`).length === 0) {
      await invoke(app, 'create_chapter_version', { chapterId: second });
    }
    await openProject(app);
    await app.clickText('.chapters-sidebar button.select', 'Chapter 2');
    await until(async () => (await editorText(app)).includes('Mara rowed'));
    return second;
  }

  it('creates a version whose stored copy carries the copied notes and state marker ids', async () => {
    // A second chapter with two notes and a state marker, written through the commands.
    const entity = await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: null });
    await app.click('button[title="Add chapter"]');
    await until(() => liveChapters().length === 2);
    const second = liveChapters()[1];
    await app.clickText('.chapters-sidebar button.select', 'Chapter 1');
    await app.findByText('.chapters-sidebar .chapter-row.active', 'Chapter 1');
    const c1 = await invoke(app, 'add_comment', { chapterId: second, noteText: 'her boat' });
    const c2 = await invoke(app, 'add_comment', { chapterId: second, noteText: 'the tide' });
    const s1 = await invoke(app, 'add_state_marker', { entityId: entity, chapterId: second });
    const bytes = chapterBytes([
      ['Mara rowed ', { note: c1, len: 8 }, 'her boat out ', { state: s1 }, 'past the breakwater.'],
      [{ note: c2, len: 8 }, 'the tide turned at dusk.'],
    ]);
    await invoke(app, 'update_chapter_content', { id: second, content: bytes });
    await app.clickText('.chapters-sidebar button.select', 'Chapter 2');
    await until(async () => (await editorText(app)).includes('Mara rowed'));

    await app.click(`.chapter-row[data-chapter-id="${second}"] button.versions`);
    await app.findByText('.modal-box h2', 'Versions for Chapter 2');
    await app.findByText('.version .label', 'Version 1');
    await app.clickText('.modal-box button', 'Create a new version');
    await app.findByText('.toast-item', 'Version saved');
    await app.findByText('.version .label', 'Version 2');
    const [version] = q(`SELECT id FROM chapters WHERE version_of = ${second}`).map((r) => r.id);
    const copies = q(`SELECT id, note_text FROM comments WHERE chapter_id = ${version} ORDER BY id`);
    const [marker] = q(`SELECT id FROM state_markers WHERE chapter_id = ${version}`).map((r) => r.id);
    assert.deepEqual(copies.map((c) => c.note_text), ['her boat', 'the tide']);
    assert.deepEqual(storedMarkers(version), [{ note: copies[0].id, len: 8 }, { state: marker }, { note: copies[1].id, len: 8 }]);
    assert.deepEqual(storedMarkers(second), [{ note: c1, len: 8 }, { state: s1 }, { note: c2, len: 8 }]);
    await shot(app, 'versions-dialog');
    await app.clickText('.modal-box button', 'Done');
  });

  it('makes the older version live: text, notes and branch change places', async () => {
    const second = await versionedChapter();
    const [version] = q(`SELECT id FROM chapters WHERE version_of = ${second}`).map((r) => r.id);
    // The live text changes and gets a branch; the version keeps the text as it was.
    await focusEnd(app);
    await typeKeys(app, ' Gulls followed.');
    await until(async () => (await invoke(app, 'test_chapter_text', { id: second })).includes('Gulls followed.'));
    await app.click('.editor-toolbar .branch-button');
    await app.type('.modal-box input', 'storm rewrite\uE007');
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'branch:${second}'`)[0]?.value.includes('storm rewrite'));
    await app.click(`.chapter-row[data-chapter-id="${second}"] button.versions`);
    const row = await app.find(`.version[data-version-id="${version}"]`);
    const liveRow = await app.find(`.version[data-version-id="${second}"]`);
    assert.match(await app.execute('return arguments[0].textContent', [{ [ELEMENT]: liveRow }]), /Branch open/);
    await app.execute('arguments[0].querySelector("button").click(); return true;', [{ [ELEMENT]: row }]);
    await app.findByText('.toast-item', 'Version is now live');
    await app.clickText('.modal-box button', 'Done');
    await until(async () => !(await editorText(app)).includes('Gulls followed.') && (await editorText(app)).includes('Mara rowed'));
    const notes = q(`SELECT chapter_id, note_text FROM comments WHERE chapter_id IN (${second}, ${version}) ORDER BY id`);
    assert.equal(notes.length, 4);
    const branchOf = (id) => q(`SELECT value FROM project_settings WHERE key = 'branch:${id}'`)[0]?.value ?? '';
    assert.equal(branchOf(second), '');
    assert.match(branchOf(version), /"name":"storm rewrite"/);
    assert.ok((await invoke(app, 'test_chapter_text', { id: version })).includes('Gulls followed.'));
    // The live row's notes are the promoted text's: their markers are in the live document.
    const liveNotes = q(`SELECT id FROM comments WHERE chapter_id = ${second} ORDER BY id`).map((r) => r.id);
    assert.deepEqual(
      storedMarkers(second).filter((m) => m.note !== undefined).map((m) => m.note),
      liveNotes,
    );
    // No branch on the live row now: the sidebar badge follows.
    await until(async () => !(await app.execute(`return !!document.querySelector('.chapter-row[data-chapter-id="${second}"] .branch')`)));
  });

  it('tracks edits on a branch, refuses edits of hidden tracked text, pushes one change and discards the rest', async () => {
    await openProject(app);
    await app.clickText('.chapters-sidebar button.select', 'Chapter 1');
    await until(async () => (await editorText(app)).includes('lighthouse'));
    const before = await invoke(app, 'get_chapter_word_count', { id: first });
    await app.click('.editor-toolbar .branch-button');
    await app.find('.modal-box input');
    await typeKeys(app, '\uE007');
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'branch:${first}'`)[0]?.value.includes('"Untitled branch"'));
    await app.findByText('.right-panel .pt-tab.active', 'Branch');
    await app.findByText('.branch-badge', 'Tracking Changes · Untitled branch');

    await focusEnd(app);
    await typeKeys(app, ' Night fell fast.');
    await pointer(app, await selectText(app, 'grey '), 0);
    await selectText(app, 'grey ');
    await typeKeys(app, '\uE003');
    await until(async () => (await app.execute("return document.querySelectorAll('.branch-panel .change').length")) === 2);
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'branch:${first}'`).length === 1);
    // Saved with the insertion pending: the stored count is that of the text before the branch.
    await until(() => {
      const markup = storedMarkup(first);
      return markup.includes('Night fell fast.') && /<deletion[^>]*>grey <\/deletion>/.test(markup);
    });
    assert.equal(await invoke(app, 'get_chapter_word_count', { id: first }), before);
    await shot(app, 'branch-panel');

    // Hidden: main is drawn, editing the deleted word is refused with the notice.
    await app.click('.editor-toolbar .branch-button');
    await until(async () => (await app.execute("return document.querySelector('.editor-page').dataset.showChanges")) === 'false');
    assert.match(q(`SELECT value FROM project_settings WHERE key = 'branch:${first}'`)[0].value, /"show":false/);
    await app.findByText('.branch-badge', 'Viewing main · branch “Untitled branch” hidden');
    await shot(app, 'branch-hidden');
    const textBefore = await editorText(app);
    await selectText(app, 'grey');
    await typeKeys(app, 'x');
    await app.findByText('.toast-item', 'Can’t edit here');
    assert.equal(await editorText(app), textBefore);

    // Shown again: push the insertion, discard the rest; the branch ends.
    await app.click('.editor-toolbar .branch-button');
    await app.clickText('.right-panel .pt-tab', 'Branch');
    // The green flash is drawn for a moment only: a watcher set before the push sees it come.
    await app.execute(
      `window.__greenFlash = false;
       new MutationObserver(() => {
         window.__greenFlash ||= document.querySelector('.jump-flash-box.green') !== null;
       }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
       return true;`,
    );
    await app.click('.branch-panel .change.insertion button[title="Push to main"]');
    await until(async () => (await app.execute("return document.querySelectorAll('.branch-panel .change').length")) === 1);
    await app.waitFor('return window.__greenFlash');
    await app.clickText('.branch-panel button', 'Discard all');
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'branch:${first}'`)[0]?.value === '');
    await until(async () => !(await app.execute("return [...document.querySelectorAll('.right-panel .pt-tab')].some((t) => t.textContent.includes('Branch'))")));
    assert.equal(await app.execute("return document.querySelector('.right-panel .pt-tab.active').textContent.trim()"), 'Entities');
    await until(async () => (await invoke(app, 'test_chapter_text', { id: first })) === 'The lighthouse keeper watched the grey sea below. Night fell fast.');
  });

  it('looks right in the dark theme', async () => {
    if (!shots) {
      return;
    }
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await openProject(app);
    await app.clickText('.right-panel .pt-tab', 'Notes');
    await app.findByText('.notes-panel h4', 'Inline Notes');
    await shot(app, 'dark-notes-list');
    await app.clickText('.notes-panel button.view', 'Jot Pad');
    await app.find('.jot-editor');
    await app.click('.jot-editor');
    await typeKeys(app, 'Buy more lamp oil');
    await until(() => q("SELECT value FROM project_settings WHERE key = 'jot_pad'")[0]?.value.includes('lamp oil'));
    await shot(app, 'dark-jot-pad');
    await app.click('.editor-toolbar .branch-button');
    await app.find('.modal-box input');
    await shot(app, 'dark-stamp-dialog');
    await typeKeys(app, 'Dark pass\uE007');
    await focusEnd(app);
    await typeKeys(app, ' A bell rang.');
    await app.findByText('.branch-panel .change', 'A bell rang');
    await shot(app, 'dark-branch-panel');
    const second = liveChapters()[1];
    await app.click(`.chapter-row[data-chapter-id="${second}"] button.versions`);
    await app.findByText('.version .label', 'Version 2');
    await shot(app, 'dark-versions-dialog');
    await app.clickText('.modal-box button', 'Done');
  });
});
