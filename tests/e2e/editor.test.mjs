// The editor workspace in the real executable: typing is saved 500 ms after the last key, once per
// burst, and survives reopening the project, switching chapters and closing the window at once;
// the writing reports reach the project file; the saved chapter's plain text is what was typed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const SHIFT = '\uE008';

const { home, settingsFile, q, write, writeSettings } = projectHome('harbour.tlw');

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
  await app.find('.prose-editor');
}

/** Types text into the editor as key presses (Shift+Enter is a hard break). */
async function typeKeys(app, parts) {
  const actions = [];
  for (const p of parts) {
    if (p === 'shift-enter') {
      actions.push({ type: 'keyDown', value: SHIFT }, { type: 'keyDown', value: ENTER });
      actions.push({ type: 'keyUp', value: ENTER }, { type: 'keyUp', value: SHIFT });
      continue;
    }
    for (const k of p) {
      actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k });
    }
  }
  await app.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await app.call('DELETE', '/actions');
}

const editorText = (app) => app.execute("return document.querySelector('.prose-editor')?.innerText ?? ''");
const chapterText = async (app, id) => (await app.bridge('(t, id) => t.invoke("test_chapter_text", { id })', [id])).ok;
const chapterIds = () => q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id').map((r) => r.id);

async function focusEnd(app) {
  await app.click('.prose-editor');
  await app.execute(
    `const el = document.querySelector('.prose-editor'); el.focus();
     const r = document.createRange(); r.selectNodeContents(el); r.collapse(false);
     const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
  );
}

describe('the editor workspace', { skip }, () => {
  let app;

  before(async () => {
    writeSettings({ showChapterTabs: true });
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour');
  });
  after(() => app?.close());

  it('saves a burst of typing once, 500 ms after the last key, with its activity and typed words', async () => {
    await focusEnd(app);
    // The page measures each save it sends; the last key press is timed here.
    await app.execute(
      "performance.clearMeasures(); window.addEventListener('keydown', () => (window.lastKeyAt = performance.now()), true); return true;",
    );
    // The keys are one burst however slowly a busy machine delivers them: no short timer starts
    // before the last key is in.
    await app.holdTimers();
    await typeKeys(app, ['The tide came in slowly ']);
    await app.waitFor("return document.querySelector('.prose-editor').editor.state.doc.textContent === 'The tide came in slowly '");
    await app.releaseTimers();
    const [id] = chapterIds();
    await until(async () => (await chapterText(app, id)) === 'The tide came in slowly ');
    const saves = await app.execute("return performance.getEntriesByName('tlw-autosave-send').map((e) => e.startTime - window.lastKeyAt);");
    assert.equal(saves.length, 1);
    assert.ok(saves[0] >= 499, `saved ${saves[0]} ms after the last key`);
    await until(() => q('SELECT words_typed FROM daily_stats')[0]?.words_typed === 5);
    assert.deepEqual(q('SELECT words_delta, chapter_words FROM writing_activity'), [{ words_delta: 5, chapter_words: 5 }]);
    assert.match(await app.execute("return document.querySelector('.status-bar').textContent"), /Chapter 1 · 5 words.*5 total/);
  });

  it('saves a change that keeps the count without an activity row', async () => {
    await typeKeys(app, ['\uE003']); // Backspace: the trailing space
    const [id] = chapterIds();
    await until(async () => (await chapterText(app, id)) === 'The tide came in slowly');
    // Commands run in order: an activity report sent after that save has been stored by now.
    await app.bridge('(t) => t.invoke("get_chapters_meta")');
    assert.equal(q('SELECT COUNT(*) AS n FROM writing_activity')[0].n, 1);
    assert.equal(await app.execute("return performance.getEntriesByName('tlw-autosave-send').length"), 2);
  });

  it('stores what was typed (emoji, a hard break, a list, a time break; capitals put in) as the back end reads it', async () => {
    await typeKeys(app, ['.', ENTER, 'Gulls 🐦 cried', 'shift-enter', 'far off', ENTER, '- nets', ENTER, 'ropes', ENTER, ENTER]);
    await app.click('button[aria-label="Time break"]');
    await typeKeys(app, ['Years later']);
    const [id] = chapterIds();
    const expected = 'The tide came in slowly.\n\nGulls 🐦 criedfar off\n\nNetsRopes\n\nYears later\n\n';
    await until(async () => (await chapterText(app, id)) === expected).catch(() => null);
    assert.equal(await chapterText(app, id), expected);
    assert.equal(await app.execute("return document.querySelectorAll('.prose-editor ul li').length"), 2);
  });

  it('keeps every word when the chapter is switched mid-sentence', async () => {
    await app.click('button[title="Add chapter"]');
    await until(async () => chapterIds().length === 2);
    await app.findByText('.chapter-tab.active', 'Chapter 2');
    await focusEnd(app);
    await typeKeys(app, ['Second chapter words']);
    // Straight back to the first chapter, well within the 500 ms.
    await app.clickText('.chapter-tab', 'Chapter 1');
    await app.findByText('.chapter-tab.active', 'Chapter 1');
    const [, second] = chapterIds();
    assert.equal(await chapterText(app, second), 'Second chapter words');
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.screenshot(join(shots, 'editor18.png'));
    }
  });

  it('reopens the project on the chapter it was left on, with the same text', async () => {
    await app.clickText('.chapters-sidebar button.select', 'Chapter 2');
    await app.findByText('.chapter-tab.active', 'Chapter 2');
    const before = await editorText(app);
    // The view state is written once the chapter's editor is ready.
    const [, second] = chapterIds();
    await until(() => q("SELECT value FROM project_settings WHERE key LIKE 'editor_view_state:%'")[0]?.value.includes(`"chapterId":${second}`));
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await openProject(app);
    await app.findByText('.chapter-tab.active', 'Chapter 2');
    await until(async () => (await editorText(app)) === before);
  });

  it('adds the word under the pointer to the chapter kanban from the right-click menu', async () => {
    const para = await app.findByText('.prose-editor p', 'Second');
    await app.stillAt(para);
    const rect = await app.call('GET', `/element/${para}/rect`);
    await app.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            // On the first word of the paragraph.
            { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(rect.x + 12), y: Math.round(rect.y + rect.height / 2) },
            { type: 'pointerDown', button: 2 },
            { type: 'pointerUp', button: 2 },
          ],
        },
      ],
    });
    await app.call('DELETE', '/actions');
    await app.clickText('.editor-menu button', 'Add to “Chapter 2” Kanban');
    await app.findByText('.toast-item', 'Added to “Chapter 2” Kanban');
    const [, second] = chapterIds();
    assert.deepEqual(q('SELECT chapter_id, title, description FROM chapter_planning_notes'), [
      { chapter_id: second, title: '', description: 'Second' },
    ]);
  });

  it('resizes the chapters panel within its range and keeps the width; Ctrl+F shows the search tab', async () => {
    const rect = await app.restingRect('[aria-label="Resize the chapters panel"]');
    const y = Math.round(rect.y + 200);
    await app.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(rect.x + 2), y },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerMove', duration: 100, origin: 'viewport', x: 300, y },
            { type: 'pointerMove', duration: 100, origin: 'viewport', x: 60, y },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await app.call('DELETE', '/actions');
    assert.equal(await app.execute("return document.querySelector('.chapters-sidebar').parentElement.getBoundingClientRect().width"), 140);
    await until(() => existsSync(settingsFile) && JSON.parse(readFileSync(settingsFile, 'utf8')).leftPanelWidth === 140);
    await app.click('.prose-editor');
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
    await app.find('.right-panel [data-panel="search"]');
  });

  it('goes to a text of another chapter, nearest to the position, and selects it', async () => {
    const [first] = chapterIds();
    await app.clickText('.chapters-sidebar button.select', 'Chapter 2');
    await app.findByText('.chapter-tab.active', 'Chapter 2');
    await app.execute(
      `window.dispatchEvent(new CustomEvent('tlw-navigate-to-position', { detail: { chapterId: ${first}, searchText: 'TIDE', charPosition: 3 } })); return true;`,
    );
    await app.findByText('.chapter-tab.active', 'Chapter 1');
    assert.equal(await app.waitFor('return getSelection().toString()'), 'tide');
    assert.ok(await app.execute("return document.querySelectorAll('.jump-flash-container .jump-flash-box').length >= 1"));
  });

  it('shows a chapter whose stored bytes cannot be read, and never saves over it', async () => {
    const [, second] = chapterIds();
    write(`UPDATE chapters SET content = X'0102FA07' WHERE id = ${second}`);
    await app.clickText('.chapters-sidebar button.select', 'Chapter 2');
    const message = await app.findByText('.load-error', 'This chapter cannot be opened');
    assert.ok(message);
    assert.equal(await app.execute("return document.querySelector('.editor-toolbar') === null"), true);
    await app.clickText('.chapters-sidebar button.select', 'Chapter 1');
    await app.find('.editor-toolbar');
    assert.deepEqual(q(`SELECT hex(content) AS c FROM chapters WHERE id = ${second}`), [{ c: '0102FA07' }]);
  });

  it('loses nothing when the window is closed right after typing', async () => {
    await focusEnd(app);
    await typeKeys(app, [' Last words']);
    await app.bridge('(t) => t.invoke("test_close_window", { label: "main" })');
    await until(async () => (await app.windowHandles().catch(() => [])).length === 0);
    await app.close();
    app = await startApp({ env: home.env });
    await openProject(app);
    const [first] = chapterIds();
    await until(async () => (await chapterText(app, first))?.endsWith(' Last words')).catch(() => null);
    assert.match(await chapterText(app, first), / Last words$/);
  });

  it('puts the paragraphs a selection touches, whole, inside a new time break', async () => {
    await app.click('button[title="Add chapter"]');
    await until(async () => chapterIds().length === 3);
    await app.findByText('.chapter-tab.active', 'Chapter 3');
    const [, , third] = chapterIds();
    await focusEnd(app);
    await typeKeys(app, ['Anne walked to the Cobb with Louisa. The wind was high.', ENTER, 'They went down the steps.']);
    const typed = 'Anne walked to the Cobb with Louisa. The wind was high.\n\nThey went down the steps.';
    await until(async () => (await chapterText(app, third)) === typed);
    // "Anne walked to the Cobb" selected, as a drag over it would.
    await app.execute(
      `const text = [...document.querySelectorAll('.prose-editor p')][0].firstChild;
       const r = document.createRange(); r.setStart(text, 0); r.setEnd(text, 'Anne walked to the Cobb'.length);
       const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
    );
    await app.waitFor(
      `const { state } = document.querySelector('.prose-editor').editor;
       return state.doc.textBetween(state.selection.from, state.selection.to) === 'Anne walked to the Cobb';`,
    );
    await app.click('button[aria-label="Time break"]');
    const outline = () =>
      app.execute(
        `return document.querySelector('.prose-editor').editor.state.doc.content.content.map((b) =>
           b.type.name === 'timeBreak' ? { jump: b.attrs.label, content: b.content.content.map((p) => p.textContent) } : b.textContent);`,
      );
    await app.waitFor("return document.querySelector('.prose-editor .time-break-wrapper') !== null");
    await app.shot('time-break-selection');
    assert.deepEqual(await outline(), [
      { jump: 'Time jump', content: ['Anne walked to the Cobb with Louisa. The wind was high.'] },
      'They went down the steps.',
    ]);
    // Stored as shown: the chapter opened again holds the paragraph whole inside the jump.
    await app.clickText('.chapter-tab', 'Chapter 1');
    await app.findByText('.chapter-tab.active', 'Chapter 1');
    await app.clickText('.chapter-tab', 'Chapter 3');
    await app.findByText('.chapter-tab.active', 'Chapter 3');
    await app.waitFor("return document.querySelector('.prose-editor .time-break-wrapper') !== null");
    assert.deepEqual(await outline(), [
      { jump: 'Time jump', content: ['Anne walked to the Cobb with Louisa. The wind was high.'] },
      'They went down the steps.',
    ]);
    assert.equal(await chapterText(app, third), typed);
    const sections = (await app.bridge('(t, id) => t.invoke("get_chapter_time_sections", { chapterId: id })', [third])).ok;
    assert.deepEqual(
      sections.map((x) => [x.is_flow, x.label, x.word_count]),
      [
        [true, '', 0],
        [false, 'Time jump', 11],
        [true, '', 5],
      ],
    );
  });
});
