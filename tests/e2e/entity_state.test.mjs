// The State tab against the back end in the real executable: two fixture chapters with one state
// marker per section and a saved story order for every section; at the end of each section the
// panel's "State at cursor" equals `resolve_entity_state_at` there, also after a checkpoint was
// placed in the first chapter and the editor moved on to the second.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = (name) => Array.from(readFileSync(join(here, '../fixtures/ydoc/out', `${name}.bin`)));

const { home, q, writeSettings } = projectHome('tides.tlw');
const panel = '.right-panel .entities-panel';

const invoke = (app, cmd, args) => app.invoke(cmd, args);

/** Places the cursor after the last text of the open chapter's top-level block `k`. */
function cursorAtEndOfBlock(app, k) {
  return app.execute(
    `const ed = document.querySelector('.prose-editor').editor;
     let start = 0; for (let i = 0; i < arguments[0]; i++) start += ed.state.doc.child(i).nodeSize;
     let end = null;
     ed.state.doc.child(arguments[0]).descendants((n, p) => { if (n.isText) end = start + 1 + p + n.nodeSize; });
     ed.commands.focus(); ed.commands.setTextSelection(end); return end;`,
    [k],
  );
}

/** The facts "State at cursor" shows, as key=value texts. */
const shownFacts = (app) =>
  app.execute(
    `const dl = document.querySelector('${panel} .state-tab dl.facts');
     return dl ? [...dl.querySelectorAll('dt')].map((dt) => dt.textContent + '=' + dt.nextElementSibling.textContent) : [];`,
  );

describe('the State tab against the back end', { skip }, () => {
  let app;
  let mara;
  let chapters;

  /** Walks the open chapter's sections (one top-level block each) and compares the two states. */
  async function compareSections(chapterId, sections) {
    for (let s = 0; s < sections; s++) {
      const resolved = await invoke(app, 'resolve_entity_state_at', {
        entityId: mara,
        targetChapterId: chapterId,
        targetSectionIndex: s,
      });
      const expected = resolved.facts.map((f) => `${f.key}=${f.value}`).sort();
      await cursorAtEndOfBlock(app, s);
      let shown = [];
      try {
        await until(async () => {
          shown = (await shownFacts(app)).sort();
          return JSON.stringify(shown) === JSON.stringify(expected);
        });
      } catch {
        assert.deepEqual({ chapterId, section: s, facts: shown }, { chapterId, section: s, facts: expected });
      }
    }
  }

  before(async () => {
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Tides');
    const first = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    chapters = [first, await invoke(app, 'add_chapter', { title: 'Second' })];
    await invoke(app, 'rename_chapter', { id: first, title: 'First' });
    mara = await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: '#c0392b' });
    // Markers 1 to 3 in the first chapter, 4 and 5 in the second, as the fixtures name them.
    const values = [
      [['mood', 'calm'], ['place', 'quay']],
      [['mood', 'angry']],
      [['place', 'marsh']],
      [['mood', 'tired']],
      [['mood', 'young'], ['place', 'cradle']],
    ];
    for (const [i, facts] of values.entries()) {
      const id = await invoke(app, 'add_state_marker', { entityId: mara, chapterId: chapters[i < 3 ? 0 : 1] });
      assert.equal(id, i + 1);
      for (const [key, value] of facts) {
        await invoke(app, 'add_state_marker_value', { markerId: id, factKey: key, factValue: value });
      }
    }
    await invoke(app, 'update_chapter_content', { id: chapters[0], content: fixture('markers_1_2_3') });
    await invoke(app, 'update_chapter_content', { id: chapters[1], content: fixture('markers_4_5') });
    // Every section has a story order: "Long ago" first, the first chapter's jump last.
    const [c1, c2] = chapters;
    await invoke(app, 'save_time_section_order', {
      entries: [
        [c2, 1, 'Long ago', 0],
        [c1, 0, '', 1],
        [c2, 0, '', 2],
        [c1, 2, '', 3],
        [c1, 1, 'Years later', 4],
      ],
    });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/tides.tlw' });
    await app.find('.prose-editor');
    await app.clickText(`${panel} .ep-row .name`, 'Mara');
    await app.click(`${panel} .entity-view [role="tab"][title="State"]`);
    await app.find(`${panel} .state-tab`);
  });
  after(() => app?.close());

  it('shows the state the back end resolves at the end of each section of both chapters', async () => {
    await compareSections(chapters[0], 3);
    await app.clickText('.chapters-sidebar .chapter-row button.select', 'Second');
    await until(async () => (await app.execute(`return document.querySelector('.prose-editor')?.textContent ?? ''`)).includes('Dawn'));
    await compareSections(chapters[1], 2);
  });

  it('follows a checkpoint placed in the chapter left behind', async () => {
    await app.clickText('.chapters-sidebar .chapter-row button.select', 'First');
    await until(async () => (await app.execute(`return document.querySelector('.prose-editor')?.textContent ?? ''`)).includes('Morning'));
    // A new marker at the end of the last section (story order 3), stored before the chapter is.
    const id = await invoke(app, 'add_state_marker', { entityId: mara, chapterId: chapters[0] });
    // A key no later marker sets: counted in a wrong section, it would show in the second chapter.
    for (const [key, value] of [['mood', 'stormy'], ['weather', 'storm']]) {
      await invoke(app, 'add_state_marker_value', { markerId: id, factKey: key, factValue: value });
    }
    const end = await cursorAtEndOfBlock(app, 2);
    const stored = () => q(`SELECT hex(content) AS c FROM chapters WHERE id = ${chapters[0]}`)[0].c;
    const unsaved = stored();
    // The panel reads the entity again (as a placed checkpoint makes it do) at once, well before
    // the chapter's autosave: the marker's section is not stored yet.
    await app.executeAsync(
      `const [at, id, done] = arguments;
       document.querySelector('.prose-editor').editor.commands.insertContentAt(at, { type: 'stateMarker', attrs: { stateId: id, stateType: 'fact' } });
       [...document.querySelectorAll('${panel} .entity-view .ep-back')].find((b) => b.textContent.includes('List')).click();
       setTimeout(() => {
         [...document.querySelectorAll('${panel} .ep-row .name')].find((e) => e.textContent === 'Mara').click();
         done(true);
       }, 0);`,
      [end, id],
    );
    await app.find(`${panel} .state-tab`);
    // In the open chapter the tab follows the live document while the back end reads the stored
    // chapter: the two agree once the autosave has stored the new marker.
    await until(async () => stored() !== unsaved);
    await compareSections(chapters[0], 3);
    await app.clickText('.chapters-sidebar .chapter-row button.select', 'Second');
    await until(async () => (await app.execute(`return document.querySelector('.prose-editor')?.textContent ?? ''`)).includes('Dawn'));
    await compareSections(chapters[1], 2);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.screenshot(join(shots, 'state-second-chapter.png'));
    }
  });
});
