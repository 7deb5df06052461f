// The analysis windows in the real executable, on a small project compared with a seed book: each
// opens from the analysis panel under its label and title and draws its charts (screenshots with and
// without the comparison, light and dark); a click on a pacing point, a paragraph column and a
// readability point opens that chapter in the main window's editor with the passage selected (after
// an emoji, and at the nearer of two occurrences) and minimises the analysis window; the heat map
// without ids and every window without a project show their empty texts.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DARK_THEME as DARK, ELEMENT, projectHome, sqlite, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, folder, project, settingsFile, writeSettings } = projectHome('harbour.tlw');

// The passage every click aims at: the second "The lamp burned." of the storm chapter, after an emoji.
const TARGET = 'The lamp burned.';
const CHAPTERS = [
  {
    title: 'Harbour',
    paragraphs: [
      'The lantern swung over the harbour wall. Gulls. The tide came in slowly under the old pier, grey and patient as ever.',
      'Nobody came down the steps that evening, although the keeper waited by the door with his coat on.',
      'Night.',
    ],
  },
  {
    title: 'Storm',
    paragraphs: [
      '😀 The lamp burned. Rain came in sideways over the roofs and the shutters banged all night long.',
      'The keeper climbed the stair. He counted every step out loud, because counting kept the fear away from him.',
      TARGET,
      'Morning found the harbour washed clean and quiet, the boats all turned the same way like sleeping dogs.',
    ],
  },
  {
    title: 'A chapter whose title is long enough to be cut short on the charts',
    paragraphs: ['Calm returned. The gulls came back to the wall, one by one, and quarrelled over the nets again.'],
  },
];

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const chooseTool = (app, label) => app.choosePanelOption('.analysis-panel', label);

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/harbour.tlw' });
  await app.find('.prose-editor');
  await app.clickText('.right-panel .pt-tab', 'Analysis');
  await app.find('.analysis-panel');
}

/** Moves the real pointer to (x, y) of an element's box and clicks there (or only moves). */
async function clickAt(app, selector, x, y, index = 0, click = true) {
  const el = await app.execute(
    `const e = document.querySelectorAll(arguments[0])[arguments[1]]; e.scrollIntoView({ block: 'center', inline: 'nearest' });
     return e;`,
    [selector, index],
  );
  await app.stillAt(el[ELEMENT]);
  const rect = await app.execute('const r = arguments[0].getBoundingClientRect(); return [r.left, r.top];', [el]);
  const at = { origin: 'viewport', x: Math.round(rect[0] + x), y: Math.round(rect[1] + y) };
  await app.call('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', duration: 50, ...at },
          { type: 'pause', duration: 100 },
          ...(click ? [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] : []),
        ],
      },
    ],
  });
  await app.call('DELETE', '/actions');
}

/**
 * A chart's drawn width now. A window just opened may still be taking its final size, so a case
 * aims anew from the width at each try until the chart answers the pointer where it aimed.
 */
const chartWidth = (app, selector, index = 0) =>
  app.execute('return parseFloat(document.querySelectorAll(arguments[0])[arguments[1]].style.width)', [selector, index]);

describe('the analysis windows', { skip }, () => {
  let app;
  let main;
  const ids = [];
  let entities;

  const TOOLS = {
    chapters: ['Chapter Analysis', 'Open Chapter Analysis', 'Chapter Analysis', '.chapters-window .cards'],
    pacing: ['Pacing Analysis', 'Open Pacing Analysis', 'Pacing Analysis', '.pacing-window .chart-canvas'],
    paragraphs: ['Paragraph Length', 'Open Paragraph Length', 'Paragraph Length', '.paragraphs-window .column'],
    readability: ['Readability Score', 'Open Readability Score', 'Readability Score', '.readability-window .sentence-chart'],
  };

  /** Opens a window from the panel, switches to it and waits for `ready`; answers its label. */
  async function openWindow(kind) {
    const [tool, button, title, ready] = TOOLS[kind];
    await chooseTool(app, tool);
    await app.clickText('.analysis-panel button', button);
    const handle = await until(async () => (await app.windowHandles()).find((h) => h !== main));
    await app.switchTo(handle);
    try {
      await app.find(ready, 15_000);
    } catch (e) {
      await shot(app, `failed-${kind}`);
      throw e;
    }
    const label = await app.execute('return window.__TLW__.label');
    assert.match(label, new RegExp(`^${kind}-\\d{13}$`));
    assert.equal((await app.bridge('(t) => t.invoke("plugin:window|title")')).ok, title);
    return label;
  }

  /** Closes the analysis window in view, from the main window. */
  async function closeWindow() {
    const label = await app.execute('return window.__TLW__.label');
    await app.switchTo(main);
    await app.closeWindowByLabel(label);
    await until(async () => (await app.windowHandles()).length === 1);
  }

  /** Back in the main window: the storm chapter open, the target selected, the window minimised. */
  async function expectJump(label) {
    await app.switchTo(main);
    await app.waitFor(`return getSelection().toString() === ${JSON.stringify(TARGET)}`);
    // The third paragraph of the storm chapter (the other chapters have no such paragraph).
    const where = await app.execute(
      `const s = getSelection(); const block = s.anchorNode.parentElement.closest('p');
       return [[...block.parentElement.children].indexOf(block), block.textContent, s.anchorOffset];`,
    );
    assert.deepEqual(where, [2, TARGET, 0]);
    assert.equal((await app.bridge('(t, label) => t.invoke("plugin:window|is_minimized", { label })', [label])).ok, true);
    // The editor leaves the storm chapter for the next jump to prove itself.
    await app.bridge('(t, id) => t.emitTo("main", "navigate-to-position", { chapterId: id, searchText: "Night.", charPosition: 0 })', [ids[0]]);
    await app.waitFor("return getSelection().toString() === 'Night.'");
    await app.closeWindowByLabel(label);
    await until(async () => (await app.windowHandles()).length === 1);
  }

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    [main] = await app.windowHandles();
    await app.newManuscript('Harbour');
    ids.push(sqlite(project, 'SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id);
    await invoke(app, 'rename_chapter', { id: ids[0], title: CHAPTERS[0].title });
    for (const c of CHAPTERS.slice(1)) {
      ids.push(await invoke(app, 'add_chapter', { title: c.title }));
    }
    for (const [i, c] of CHAPTERS.entries()) {
      const doc = prosemirrorJSONToYDoc(
        schema,
        { type: 'doc', content: c.paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
        'prosemirror',
      );
      await invoke(app, 'update_chapter_content', { id: ids[i], content: Array.from(Y.encodeStateAsUpdate(doc)) });
      doc.destroy();
    }
    const mara = await invoke(app, 'create_entity', { name: 'Keeper', entityType: 'character', description: '', color: '#c0392b' });
    const gull = await invoke(app, 'create_entity', { name: 'Gulls', entityType: 'creature', description: '', color: 'seagreen' });
    entities = [mara, gull];
    // Digits alone name a seed book.
    await invoke(app, 'set_project_setting', { key: 'comparative_book_id', value: '5' });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await openProject(app);
  });
  after(() => app?.close());

  it('opens each window with its label and title and draws it beside the seed book', async () => {
    const seed = await invoke(app, 'get_library_book', { id: 'seed:5' });
    await openWindow('chapters');
    assert.equal(
      await app.execute("return document.querySelector('.chapters-window .aw-compare').textContent.trim()"),
      `Compare vs ${seed.title}`,
    );
    const cards = await app.execute("return [...document.querySelectorAll('.card')].map((c) => c.innerText.replace(/\\s+/g, ' ').trim())");
    assert.equal(cards[2], '3 CHAPTERS');
    assert.equal(await app.execute("return document.querySelectorAll('.chapters-window tbody tr').length"), 3);
    await shot(app, 'chapters');
    await closeWindow();

    await openWindow('pacing');
    await app.findByText('.pacing-window .explainer', `${seed.title}'s pacing waveform`);
    await shot(app, 'pacing');
    await closeWindow();

    await openWindow('paragraphs');
    await app.find('.paragraphs-window svg.overlay polyline');
    assert.deepEqual(
      await app.execute("return [...document.querySelectorAll('.paragraphs-window .chapter')].map((s) => s.querySelectorAll('.column').length)"),
      [3, 4, 1],
    );
    await shot(app, 'paragraphs');
    await closeWindow();

    await openWindow('readability');
    await app.findByText('.readability-window .versus', seed.title);
    await shot(app, 'readability');
    await closeWindow();

    await chooseTool(app, 'Entity Heatmap');
    for (const name of ['Keeper', 'Gulls']) {
      await app.clickText('.heatmap-tool label', name);
    }
    await app.clickText('.analysis-panel button', 'Open Heatmap (2 entities)');
    const handle = await until(async () => (await app.windowHandles()).find((h) => h !== main));
    await app.switchTo(handle);
    await app.find('.heatmap-window .chart-canvas', 15_000);
    assert.match(await app.execute('return window.__TLW__.label'), /^heatmap-\d{13}$/);
    assert.equal((await app.bridge('(t) => t.invoke("plugin:window|title")')).ok, 'Entity Heatmap');
    assert.deepEqual(
      await app.execute("return [...document.querySelectorAll('.legend li')].map((l) => l.innerText.replace(/\\s+/g, ' ').trim())"),
      ['Keeper Character', 'Gulls Creature'],
    );
    await shot(app, 'heatmap-grid');
    await app.clickText('.heatmap-window .tab', 'Sentence Timeline');
    await app.find('.heatmap-window .frame.timeline .chart-canvas');
    await shot(app, 'heatmap-timeline');
    await closeWindow();
    assert.ok(entities.length === 2);
  });

  it('jumps from a pacing point to the sentence, after an emoji, and minimises the window', async () => {
    const pacing = await invoke(app, 'pacing_analysis');
    const lengths = pacing.flatMap((c) => c.sentence_lengths);
    // The second "The lamp burned." of the book, in the storm chapter.
    const index = pacing[0].sentence_lengths.length + pacing[1].sentence_texts.lastIndexOf(TARGET);
    const label = await openWindow('pacing');
    // Raw lengths on the manuscript's own scale: smoothing off and the comparison hidden.
    await app.execute(
      `const s = document.querySelector('input.smoothing'); s.value = '1'; s.dispatchEvent(new Event('input', { bubbles: true }));
       document.querySelector('.aw-compare input').click(); return true;`,
    );
    await app.waitFor("return document.querySelector('.pacing-window output').textContent === 'Off' && !document.querySelector('.explainer')");
    const max = Math.max(1, ...lengths);
    // The tooltip holds the raw length and the chapter's title.
    const tip = `${lengths[index]} words — Storm`;
    const { x, y } = await until(async () => {
      const step = ((await chartWidth(app, '.chart-canvas')) - 70) / (lengths.length - 1);
      const aim = { x: 50 + index * step, y: 30 + 380 * (1 - lengths[index] / max) };
      await clickAt(app, '.chart-canvas', aim.x + 6, aim.y - 20, 0, false);
      const shown = await app.execute("return [...document.querySelectorAll('.pacing-window .tip')].some((e) => e.textContent.includes(arguments[0]))", [tip]);
      return shown && aim;
    });
    await shot(app, 'pacing-hover');
    await clickAt(app, '.chart-canvas', x + 6, y - 20);
    await expectJump(label);
  });

  it('jumps from a paragraph column to the paragraph', async () => {
    const label = await openWindow('paragraphs');
    const column = await app.execute(
      "const c = document.querySelectorAll('.paragraphs-window .chapter')[1].querySelectorAll('.column')[2]; c.scrollIntoView(); return c.getAttribute('aria-label');",
    );
    assert.equal(column, '#3 - 3 words');
    await app.execute("document.querySelectorAll('.paragraphs-window .chapter')[1].querySelectorAll('.column')[2].classList.add('aimed'); return true;");
    // A pointer click, as on the pacing chart: the driver's element click waits for the window to draw
    // again after the click, and the jump has just minimised it, so that wait never ends.
    const [w, h] = await app.execute("const r = document.querySelector('.column.aimed').getBoundingClientRect(); return [r.width, r.height];");
    await clickAt(app, '.column.aimed', w / 2, h / 2);
    await expectJump(label);
  });

  it('jumps from a readability point to the sentence', async () => {
    const readability = await invoke(app, 'readability_analysis');
    const storm = readability.chapters[1];
    const k = storm.sentence_texts.lastIndexOf(TARGET);
    const label = await openWindow('readability');
    await app.execute(
      "const s = document.querySelector('input.smoothing'); s.value = '1'; s.dispatchEvent(new Event('input', { bubbles: true })); return true;",
    );
    await app.waitFor("return document.querySelector('.readability-window output').textContent === 'Off'");
    const grades = storm.sentence_grades;
    const high = Math.max(20, ...grades.map(Math.ceil));
    const cursor = () => app.execute("return document.querySelectorAll('.sentence-chart canvas.overlay')[1].style.cursor");
    // A pointer within 30 px of the point finds it.
    const { x, y } = await until(async () => {
      const step = ((await chartWidth(app, '.sentence-chart', 1)) - 55) / Math.max(grades.length - 1, 1);
      const aim = { x: 40 + k * step, y: 25 + 120 * (1 - grades[k] / high) };
      await clickAt(app, '.sentence-chart', aim.x + 3, aim.y - 20, 1, false);
      return (await cursor()) === 'pointer' && aim;
    });
    // One 31 px away finds nothing.
    await clickAt(app, '.sentence-chart', x, y - 31, 1);
    await shot(app, 'readability-sentences');
    assert.equal(await cursor(), 'default');
    await clickAt(app, '.sentence-chart', x + 3, y - 20, 1);
    await expectJump(label);
  });

  it('shows the windows without the comparison and in the dark theme', async () => {
    await invoke(app, 'set_project_setting', { key: 'comparative_book_id', value: '' });
    for (const kind of ['chapters', 'pacing', 'paragraphs', 'readability']) {
      await openWindow(kind);
      assert.equal(await app.execute("return document.querySelector('.aw-compare')"), null);
      await shot(app, `${kind}-plain`);
      await closeWindow();
    }
    await invoke(app, 'set_project_setting', { key: 'comparative_book_id', value: 'seed:5' });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, rightPanelWidth: 420, themePreset: 'dark', themeOverrides: DARK }));
    for (const kind of ['chapters', 'pacing', 'paragraphs', 'readability']) {
      await openWindow(kind);
      await app.find('.aw-compare');
      await shot(app, `${kind}-dark`);
      await closeWindow();
    }
  });

  it('shows its empty text in each window without ids or without a project', async () => {
    const open = async (route) => {
      const label = `${route.split(/[/?]/)[1]}-${Date.now()}`;
      await app.bridge('(t, label, url) => t.openWindow(label, { url })', [label, route]);
      const handle = await until(async () => (await app.windowHandles()).find((h) => h !== main));
      await app.switchTo(handle);
    };
    await open('/heatmap');
    await app.findByText('.aw-message', 'No data. Close this window and try again.');
    await shot(app, 'heatmap-empty');
    await closeWindow();

    await invoke(app, 'close_project');
    for (const [route, text] of [
      ['/chapters', 'No chapters to analyse.'],
      ['/pacing', 'No sentences found.'],
      ['/paragraphs', 'No chapters found.'],
      ['/readability', 'No chapters found.'],
      [`/heatmap?entities=${entities[0]}`, 'No data. Close this window and try again.'],
    ]) {
      await open(route);
      await app.findByText('.aw-message', text);
      await closeWindow();
    }
  });
});
