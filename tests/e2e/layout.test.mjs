// Layouts that have broken silently before, measured in the real window at its default size, in the
// light and dark themes, at Normal and at Extra Large text: the toolbar's manuscript title, the
// sidebar's chapter names, the words of Word Frequency (alone and beside a comparison work), a
// family tree whose cards start at the left edge while the tree list is open and the delete
// buttons of the kanban board's last column. Each look is also saved as a screenshot when
// TLW_E2E_SHOTS is set, to be looked at.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DARK_THEME, projectHome, startApp } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, q, writeSettings } = projectHome('harbour-lights.tlw');
const PROJECT = 'tlw-app://localhost/project/harbour-lights.tlw';

// Words of six to thirteen letters, each three times or more, so that Word Frequency lists them.
const WORDS = ['benediction', 'lighthouse', 'harbourmaster', 'remembrance', 'lantern', 'weathered'];
const PARAGRAPHS = WORDS.map((w) => `The ${w} waited. Nobody spoke of the ${w} again, not even the ${w} itself.`);
const CHAPTERS = ['Chapter 2', 'Chapter 3', 'The Keeper', 'Chapter 12'];

const LOOKS = [
  { name: 'light', scale: 1, theme: {} },
  { name: 'dark', scale: 1, theme: { themePreset: 'dark', themeOverrides: DARK_THEME } },
  { name: 'light-xl', scale: 1.4, theme: {} },
  { name: 'dark-xl', scale: 1.4, theme: { themePreset: 'dark', themeOverrides: DARK_THEME } },
];

/** The texts among `selector`'s elements that their boxes cut (wider content than box). */
function cutTexts(app, selector) {
  return app.execute(
    `return [...document.querySelectorAll(arguments[0])]
       .filter((e) => e.scrollWidth > e.clientWidth)
       .map((e) => e.textContent.trim());`,
    [selector],
  );
}

async function scanFrequency(app) {
  await app.clickText('.analysis-panel button', 'Scan Manuscript');
  await app.waitFor(
    `return [...document.querySelectorAll('.analysis-panel .word')].some((w) => w.textContent.trim() === 'harbourmaster')`,
  );
}

describe('layouts at Normal and Extra Large text in both themes', { skip }, () => {
  let app;
  let bookId;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour Lights');
    const first = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const doc = prosemirrorJSONToYDoc(
      schema,
      { type: 'doc', content: PARAGRAPHS.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
      'prosemirror',
    );
    await app.invoke('update_chapter_content', { id: first, content: Array.from(Y.encodeStateAsUpdate(doc)) });
    doc.destroy();
    for (const title of CHAPTERS) {
      await app.invoke('add_chapter', { title });
    }
    bookId = await app.invoke('save_library_book', {
      target: 'user',
      title: 'The Quiet Shore',
      author: 'A. Nobody',
      source: 'shore.tlw',
      wordCount: 1200,
      analysesJson: JSON.stringify({
        frequency: [
          { word: 'remembrance', total_count: 30 },
          { word: 'benediction', total_count: 20 },
          { word: 'weathered', total_count: 12 },
        ],
      }),
    });

    // A family tree whose first card stands at the canvas's left edge, opened with the tree list.
    const characters = [];
    for (const name of ['Aldric Vane', 'Maren Vane', 'Tomas Vane']) {
      characters.push(await app.invoke('create_entity', { name, entityType: 'character', description: '', color: null }));
    }
    const tree = await app.invoke('create_family_tree', { name: 'House Vane' });
    const card = (id, characterId, x, y) => ({ id, type: 'character', position: { x, y }, data: { characterId } });
    await app.invoke('update_family_tree_data', {
      id: tree,
      data: JSON.stringify({
        nodes: [card('tn_a', characters[0], 0, 0), card('tn_m', characters[1], 320, 0), card('tn_t', characters[2], 0, 260)],
        edges: [],
        viewport: { x: 0, y: 20, zoom: 1 },
      }),
    });
    for (const [key, value] of [
      ['flowcharts_view', 'characters'],
      ['family_trees_active_id', String(tree)],
      ['family_trees_left_open', '1'],
    ]) {
      await app.invoke('set_project_setting', { key, value });
    }
  });
  after(() => app?.close());

  for (const look of LOOKS) {
    it(`${look.name}: chapter names, Word Frequency's words, the family tree's cards and the kanban's delete buttons are whole and clear`, async () => {
      writeSettings({ uiScale: look.scale, ...look.theme });
      await app.invoke('set_project_setting', { key: 'comparative_book_id', value: '' });
      await app.call('POST', '/url', { url: PROJECT });
      await app.find('.prose-editor');
      await app.waitFor(`return document.querySelectorAll('.chapters-sidebar .title').length === ${CHAPTERS.length + 1}`);
      await app.shot(`layout-chapters-${look.name}`);
      // Every fault of a look is gathered, so that one run names them all.
      const faults = {};
      const note = (what, found) => {
        if (found.length > 0) {
          faults[what] = found;
        }
      };
      note('chapter names cut', await cutTexts(app, '.chapters-sidebar .title'));
      // Loaded straight into the project, as here, the toolbar still learns the text size in time.
      note('manuscript title cut', await cutTexts(app, '.toolbar .project-title'));

      await app.clickText('.right-panel .pt-tab', 'Analysis');
      await app.find('.analysis-panel');
      await scanFrequency(app);
      await app.shot(`layout-frequency-${look.name}`);
      note('words cut in the list', await cutTexts(app, '.analysis-panel .word'));

      // Beside a comparison work the panel holds two ranked columns (or stacks them).
      await app.invoke('set_project_setting', { key: 'comparative_book_id', value: bookId });
      await app.call('POST', '/url', { url: PROJECT });
      await app.clickText('.right-panel .pt-tab', 'Analysis');
      await app.waitFor("return document.querySelector('.analysis-panel .compare')?.textContent.includes('The Quiet Shore')");
      await scanFrequency(app);
      await app.find('.analysis-panel .columns .theirs .row');
      await app.shot(`layout-frequency-compared-${look.name}`);
      note('words cut beside the comparison', await cutTexts(app, '.analysis-panel .word'));

      await app.call('POST', '/url', { url: `${PROJECT}/flowcharts` });
      await app.find('.ft-left.open');
      await app.waitFor("return document.querySelectorAll('.ft-card').length === 3");
      await app.settled();
      const { panelRight, cardsLeft } = await app.execute(
        `return {
           panelRight: document.querySelector('.ft-left').getBoundingClientRect().right,
           cardsLeft: Math.min(...[...document.querySelectorAll('.ft-card')].map((c) => c.getBoundingClientRect().left)),
         };`,
      );
      await app.shot(`layout-family-${look.name}`);
      if (cardsLeft < panelRight) {
        note('the leftmost card under the tree list', [cardsLeft, panelRight]);
      }

      // The kanban board where the page puts it, its last column past the window's edge: that
      // column asks before deleting with both of its buttons whole inside the column and the window.
      await app.call('POST', '/url', { url: `${PROJECT}/kanban` });
      await app.atRest(['.board-wrap:not(.hidden) .kb-column'], `document.querySelectorAll('.kb-column').length === ${CHAPTERS.length + 1}`);
      await app.execute(
        `[...document.querySelectorAll('.kb-column')].at(-1).querySelector('button[title="Delete"]').click();
         return true;`,
      );
      await app.find('.kb-column .delete-question');
      await app.settled();
      await app.shot(`layout-kanban-delete-${look.name}`);
      note(
        'kanban delete buttons cut',
        await app.execute(
          `const column = [...document.querySelectorAll('.kb-column')].at(-1);
           const c = column.getBoundingClientRect();
           const board = document.querySelector('.board').getBoundingClientRect();
           const left = Math.max(c.left, board.left, 0);
           const right = Math.min(c.right, board.right, window.innerWidth);
           return [...column.querySelectorAll('.tools button')]
             .filter((b) => { const r = b.getBoundingClientRect(); return r.left < left - 0.5 || r.right > right + 0.5 || b.scrollWidth > b.clientWidth; })
             .map((b) => b.textContent.trim());`,
        ),
      );
      await app.clickText('.kb-column .tools button', 'Cancel');
      assert.deepEqual(faults, {});
    });
  }
});
