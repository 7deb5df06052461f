// A branch's tracked changes live and die with it, in the real executable: after a branch ends
// (every change discarded, or its last change pushed), Ctrl+Z and Ctrl+Y bring none of its marks
// back, and the editor, the stored text and the chapter reopened all hold the same writing.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ENTER, projectHome, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const CONTROL = '\uE009';
const BACKSPACE = '\uE003';

const { home, q, writeSettings } = projectHome('lyme.tlw');

const liveChapters = () => q('SELECT id FROM chapters WHERE deleted = 0 AND version_of IS NULL ORDER BY sort_order, id').map((r) => r.id);
const chapterText = async (app, id) => (await app.bridge('(t, id) => t.invoke("test_chapter_text", { id })', [id])).ok;
const branchSetting = (id) => q(`SELECT value FROM project_settings WHERE key = 'branch:${id}'`)[0]?.value;

/** What the editor shows: its document's text and the tracked marks drawn. */
const screen = (app) =>
  app.execute(
    `const el = document.querySelector('.prose-editor');
     return { text: el.editor.state.doc.textContent, marks: el.querySelectorAll('ins, del').length,
              button: document.querySelector('.editor-toolbar .branch-button').title };`,
  );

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

/** Selects the first occurrence of `text` in the editor and waits for the editor to take it. */
async function selectText(app, text) {
  const found = await app.execute(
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
         return true;
       }
     }
     return false;`,
    [text],
  );
  assert.ok(found, `"${text}" is in the editor`);
  await app.waitFor(
    `const { state } = document.querySelector('.prose-editor').editor;
     return state.doc.textBetween(state.selection.from, state.selection.to) === ${JSON.stringify(text)};`,
  );
}

/** Presses Ctrl and `key` in the editor and waits for the editor to have had the key. */
async function ctrlKey(app, key) {
  // Listening after the editor's own handler: once this has seen the key, the editor has acted on it.
  await app.execute(
    `const el = document.querySelector('.prose-editor');
     window.__ctrlKey = null;
     if (!el.__ctrlWatch) {
       el.__ctrlWatch = true;
       el.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key !== 'Control') window.__ctrlKey = e.key; });
     }
     return true;`,
  );
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'kb',
        actions: [
          { type: 'keyDown', value: CONTROL },
          { type: 'keyDown', value: key },
          { type: 'keyUp', value: key },
          { type: 'keyUp', value: CONTROL },
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
  await app.waitFor(`return window.__ctrlKey === ${JSON.stringify(key)}`);
}

async function reopen(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
  await app.find('.home-shell');
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/lyme.tlw' });
  await app.find('.prose-editor');
}

describe('undo after a branch has ended', { skip }, () => {
  let app;

  before(async () => {
    writeSettings({ rightPanelWidth: 340 });
    app = await startApp({ env: home.env });
    await app.newManuscript('Lyme');
  });
  after(() => app?.close());

  // [the tracked edit, how the branch ends, the writing once it has ended]
  const walks = [
    ['an insertion', 'Discard all', 'Alpha beta gamma delta.'],
    ['an insertion', 'Push to main', 'Alpha beta gamma delta. Epsilon zeta'],
    ['a deletion', 'Discard all', 'Emma was very fond of Harriet.'],
    ['a deletion', 'Push to main', 'Emma was of Harriet.'],
  ];

  for (const [edit, end, expected] of walks) {
    it(`${edit} ended by "${end}": Ctrl+Z and Ctrl+Y bring no tracked change back`, async () => {
      const count = liveChapters().length;
      await app.click('button[title="Add chapter"]');
      await until(() => liveChapters().length === count + 1);
      const id = liveChapters().at(-1);
      await app.waitFor(`return document.querySelector('.prose-editor')?.editor.state.doc.textContent === ''`);
      await focusEnd(app);
      const base = edit === 'an insertion' ? 'Alpha beta gamma delta.' : 'Emma was very fond of Harriet.';
      await app.keys(base);
      await until(async () => (await chapterText(app, id)) === base);

      await app.click('.editor-toolbar .branch-button');
      await app.find('.modal-box input');
      await app.keys(ENTER);
      await until(() => branchSetting(id)?.includes('"Untitled branch"'));
      if (edit === 'an insertion') {
        await focusEnd(app);
        await app.keys(' epsilon zeta');
      } else {
        await selectText(app, 'very fond ');
        await app.keys(BACKSPACE);
      }
      await app.findByText('.branch-panel .change', edit === 'an insertion' ? 'Epsilon zeta' : 'very fond');
      await app.clickText('.right-panel .pt-tab', 'Branch');
      if (end === 'Discard all') {
        await app.clickText('.branch-panel button', 'Discard all');
      } else {
        await app.click('.branch-panel .change button[title="Push to main"]');
      }
      await until(() => branchSetting(id) === '');
      await until(async () => (await chapterText(app, id)) === expected);

      // The walk as the author sees it: the screen after each key, the undo button, then what is
      // stored and what the chapter shows once the project is opened again.
      const none = 'Stamp a branch & start tracking changes';
      const walk = {};
      await focusEnd(app);
      for (const [step, key] of [['Ctrl+Z', 'z'], ['Ctrl+Z again', 'z'], ['Ctrl+Y', 'y']]) {
        await ctrlKey(app, key);
        walk[step] = await screen(app);
      }
      walk.undoOffered = !(await app.execute(`return document.querySelector('.editor-toolbar button[aria-label="Undo (Ctrl+Z)"]').disabled`));
      await app.shot(`branch-end-${edit === 'an insertion' ? 'insertion' : 'deletion'}-${end === 'Discard all' ? 'discard' : 'push'}`);
      await reopen(app);
      const row = (n) => `.chapter-row[data-chapter-id="${n}"]`;
      await app.clickText('.chapters-sidebar button.select', 'Chapter 1');
      await app.find(`${row(liveChapters()[0])}.active`);
      await app.waitFor("return document.querySelector('.prose-editor')?.editor.state.doc.textContent === ''");
      await app.clickText('.chapters-sidebar button.select', `Chapter ${liveChapters().indexOf(id) + 1}`);
      await app.find(`${row(id)}.active`);
      await app.waitFor("return document.querySelector('.prose-editor')?.editor.state.doc.textContent !== ''");
      walk.reopened = await screen(app);
      walk.stored = await chapterText(app, id);
      walk.branch = branchSetting(id);
      const plain = { text: expected, marks: 0, button: none };
      assert.deepEqual(walk, {
        'Ctrl+Z': plain,
        'Ctrl+Z again': plain,
        'Ctrl+Y': plain,
        undoOffered: false,
        reopened: plain,
        stored: expected,
        branch: '',
      });
    });
  }

  it('Ctrl+Z while the branch is open still takes back tracked typing, and the branch stays', async () => {
    const [id] = liveChapters();
    await app.clickText('.chapters-sidebar button.select', 'Chapter 1');
    await app.waitFor("return document.querySelector('.prose-editor')?.editor.state.doc.textContent === ''");
    await focusEnd(app);
    await app.keys('Anne stood on the Cobb.');
    await until(async () => (await chapterText(app, id)) === 'Anne stood on the Cobb.');
    await app.click('.editor-toolbar .branch-button');
    await app.find('.modal-box input');
    await app.keys(`Undo pass${ENTER}`);
    await until(() => branchSetting(id)?.includes('"Undo pass"'));
    await focusEnd(app);
    await app.keys(' Louisa jumped.');
    await app.findByText('.branch-panel .change', 'Louisa jumped.');
    // However the keys were grouped into undo steps, a few Ctrl+Z take the typing back.
    const marked = () => app.execute("return document.querySelectorAll('.prose-editor ins').length");
    for (let i = 0; i < 20 && (await marked()) > 0; i++) {
      await ctrlKey(app, 'z');
    }
    await app.findByText('.branch-panel', 'No changes yet.');
    assert.equal((await screen(app)).text, 'Anne stood on the Cobb.');
    assert.match(branchSetting(id), /"name":"Undo pass"/);
    for (let i = 0; i < 20 && !(await screen(app)).text.endsWith('Louisa jumped.'); i++) {
      await ctrlKey(app, 'y');
    }
    await app.findByText('.branch-panel .change', 'Louisa jumped.');
  });
});
