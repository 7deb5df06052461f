// The planning pages in the real executable: the time flow page saves the story-time order it is
// dragged into and reloads for another book; the kanban boards store every card and column drag,
// the chosen statuses and the view state. Each change is read back from the project file.
// Screenshots of each page in the light and the dark theme land in TLW_E2E_SHOTS when it is set.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '../fixtures/ydoc/out');

const { home, q, write, writeSettings } = projectHome('harbour.tlw');

describe('the planning pages', { skip }, () => {
  let app;
  const call = async (cmd, args = {}) => {
    const r = await app.bridge('(t, c, a) => t.invoke(c, a)', [cmd, args]);
    assert.ok(!('err' in r), `${cmd}: ${r.err}`);
    return r.ok;
  };
  const go = (path) => app.call('POST', '/url', { url: `tlw-app://localhost/project/harbour.tlw${path}` });
  const shot = async (name) => {
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.screenshot(join(shots, `${name}.png`));
    }
  };
  const cardIds = () => app.execute("return [...document.querySelectorAll('.tf-card')].map((c) => c.dataset.cardId);");
  /** Card ids of each column on the kanban board, by column id. */
  const board = () =>
    app.execute(
      `return [...document.querySelectorAll('.kb-column')].map((c) => [Number(c.dataset.colId),
         [...c.querySelectorAll('.kb-card')].map((k) => Number(k.dataset.cardId))]);`,
    );
  let chapters = [];
  /**
   * Drags with the mouse; a drag that the driver refuses part-way ("move target out of bounds",
   * seen now and then on a loaded machine) is released and tried once more.
   */
  const dragCard = async (src, dst) => {
    try {
      await app.drag(src, dst, { offsetY: -12, steps: 40 });
    } catch (e) {
      if (!String(e.message).includes('out of bounds')) {
        throw e;
      }
      await app.call('DELETE', '/actions');
      await boardAtRest(src, dst);
      await app.drag(src, dst, { offsetY: -12, steps: 40 });
    }
  };
  /**
   * Waits until both elements are on screen and the board is at rest: no load under way, no drag
   * still ending, nothing moving, and the two boxes where they were a frame before.
   */
  const boardAtRest = (src, dst) =>
    app.atRest([src, dst], "!document.querySelector('.board-wrap.hidden') && !document.getElementById('dnd-action-dragged-el')");
  /** The kanban page, loaded afresh. */
  const openKanban = async () => {
    await go('/');
    await app.find('.chapters-sidebar');
    await go('/kanban');
    await app.find('.board-wrap:not(.hidden) .kb-column');
  };
  /** The time flow page, loaded afresh with its seven cards. */
  const openTimeflow = async () => {
    await go('/timeflow');
    await app.waitFor("return document.querySelectorAll('.tf-card').length === 7");
  };
  /**
   * Shows a board and waits for its load (ids of chapters, entities and columns overlap). The page
   * takes a board choice once its first board has loaded.
   */
  const showBoard = async (label) => {
    await app.find('.board-wrap:not(.hidden) .kb-column');
    await app.clickText('.toggle button', label);
    await app.waitFor(
      `return document.querySelector('.toggle button.active')?.textContent.trim() === '${label}' && !!document.querySelector('.board-wrap:not(.hidden) .kb-column');`,
    );
  };

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.setSize(1500, 950);
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Harbour${ENTER}`);
    await app.find('.chapters-sidebar');
    const first = q('SELECT id FROM chapters')[0].id;
    const second = await call('add_chapter', { title: 'The Harbour' });
    const third = await call('add_chapter', { title: 'The Inn' });
    chapters = [first, second, third];
    write(
      `UPDATE chapters SET content = readfile('${fixtures}/markers_1_2_3.bin') WHERE id = ${second};
       UPDATE chapters SET content = readfile('${fixtures}/sections_basic.bin') WHERE id = ${third};
       UPDATE chapters SET subtitle = 'Where it starts' WHERE id = ${first};`,
    );
  });
  after(() => app?.close());

  describe('time flow', () => {
    it('shows one card per section in chapter order', async () => {
      await call('reset_time_section_order');
      await openTimeflow();
      const [a, b, c] = chapters;
      assert.deepEqual(await cardIds(), [`${a}-0`, `${b}-0`, `${b}-1`, `${b}-2`, `${c}-0`, `${c}-1`, `${c}-2`]);
      const labels = await app.execute("return [...document.querySelectorAll('.tf-card .label')].map((l) => l.textContent.trim());");
      assert.deepEqual(labels, ['Flow', 'Flow (1)', 'Years later', 'Flow (3)', 'Flow (1)', 'Ten years later', 'Flow (3)']);
      assert.equal(await app.execute("return [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Save Order')).disabled"), true);
    });

    it('saves a dragged order as story orders 0 to n−1, and shows it again on reopening', async () => {
      const [a, b, c] = chapters;
      await openTimeflow();
      const before = JSON.stringify(await cardIds());
      await app.drag('.timeflow .cards li:nth-child(6)', '.timeflow .cards li:nth-child(2)', { offsetY: -10, steps: 40 });
      await until(async () => JSON.stringify(await cardIds()) !== before);
      // The drop is reported once the card has settled in its place.
      await app.waitFor("return ![...document.querySelectorAll('button')].find((b) => b.textContent.includes('Save Order')).disabled");
      const shown = await cardIds();
      assert.equal(new Set(shown).size, 7);
      await app.clickText('button', 'Save Order');
      await until(() => q('SELECT COUNT(*) AS n FROM time_section_order')[0].n === 7);
      const rows = q('SELECT chapter_id, section_index, story_order, label FROM time_section_order ORDER BY story_order');
      assert.deepEqual(rows.map((r) => `${r.chapter_id}-${r.section_index}`), shown);
      assert.deepEqual(rows.map((r) => r.story_order), [0, 1, 2, 3, 4, 5, 6]);
      assert.equal(rows.find((r) => r.chapter_id === c && r.section_index === 1).label, 'Ten years later');
      // The rows are written before the page hears back and disables the button.
      await app.waitFor("return [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Save Order')).disabled");
      await shot('timeflow');
      await go('/');
      await app.find('.chapters-sidebar');
      await go('/timeflow');
      await app.waitFor("return document.querySelectorAll('.tf-card').length === 7");
      assert.deepEqual(await cardIds(), shown);
      assert.ok(shown.includes(`${a}-0`) && shown.includes(`${b}-2`));
    });

    it('resets to chapter order, removing the saved rows', async () => {
      const [a, b, c] = chapters;
      // A saved story order with the last section first.
      const sections = [`${c}-2`, `${a}-0`, `${b}-0`, `${b}-1`, `${b}-2`, `${c}-0`, `${c}-1`];
      await call('save_time_section_order', { entries: sections.map((s, i) => [...s.split('-').map(Number), '', i]) });
      await openTimeflow();
      assert.equal((await cardIds())[0], `${c}-2`);
      await app.clickText('button', 'Reset to Chapter Order');
      await until(async () => (await cardIds())[0] === `${a}-0`);
      assert.equal(q('SELECT COUNT(*) AS n FROM time_section_order')[0].n, 0);
    });

    it('reloads when the active book is switched', async () => {
      await openTimeflow();
      await call('create_book', { title: 'Sequel' });
      await app.execute("window.dispatchEvent(new CustomEvent('tlw-books-updated')); return true;");
      await app.click('button.book-switcher');
      await app.clickText('.book-list button', 'Sequel');
      // A new book starts with one empty chapter: one "Flow" card.
      await app.waitFor("return document.querySelectorAll('.tf-card').length === 1");
      assert.equal(await app.execute("return document.querySelector('.tf-card .label').textContent.trim()"), 'Flow');
      await app.click('button.book-switcher');
      await app.clickText('.book-list button', q('SELECT title FROM books ORDER BY id')[0].title);
      await app.waitFor("return document.querySelectorAll('.tf-card').length === 7");
    });
  });

  describe('kanban', () => {
    const notes = {};

    before(async () => {
      const [a, b, c] = chapters;
      notes.chapters = { a, b, c, cards: [] };
      for (const [chapterId, texts] of [
        [a, ['Open on the quay', 'Gulls', 'The letter arrives']],
        [b, ['Storm', 'Mara at the rail', 'A lantern goes out']],
      ]) {
        for (const t of texts) {
          notes.chapters.cards.push(await call('add_chapter_planning_note', { chapterId, title: '', description: t }));
        }
      }
      const ents = [];
      for (const [name, type, color] of [
        ['Mara', 'character', '#2d6a5e'],
        ['The Gull Inn', 'place', '#6a4c2d'],
        ['Brass key', 'thing', '#4c2d6a'],
      ]) {
        ents.push(await call('create_entity', { name, entityType: type, description: '', color }));
      }
      notes.entities = { a: ents[0], b: ents[1], c: ents[2], cards: [] };
      for (const [entityId, texts] of [
        [ents[0], ['Scar on her left hand', 'Fears deep water', 'Owes the harbourmaster']],
        [ents[1], ['Smells of tar', 'Back stair creaks', 'Landlord is deaf in one ear']],
      ]) {
        for (const t of texts) {
          notes.entities.cards.push(await call('add_entity_free_note', { entityId, title: '', text: t }));
        }
      }
      const cols = [];
      for (const title of ['Ideas', 'Drafting', 'Done']) {
        cols.push(await call('add_kanban_column', { title }));
      }
      notes.freeform = { a: cols[0], b: cols[1], c: cols[2], cards: [] };
      for (const [columnId, texts] of [
        [cols[0], ['A second narrator?', 'Cut the prologue', 'Map of the town']],
        [cols[1], ['Chapter 4 pacing', 'Rewrite the storm', 'Check tide tables']],
      ]) {
        for (const t of texts) {
          notes.freeform.cards.push(await call('add_kanban_card', { columnId, title: '', description: t }));
        }
      }
    });

    const tables = {
      chapters: ['chapter_planning_notes', 'chapter_id'],
      entities: ['entity_free_notes', 'entity_id'],
      freeform: ['kanban_cards', 'column_id'],
    };

    for (const name of ['chapters', 'entities', 'freeform']) {
      it(`${name} board: a card dragged to position 2 of another column is stored there, every column numbered`, async () => {
        // A fresh page for each board: the boards share ids, and the drag library keeps a hidden
        // copy of a dragged item until its list is drawn again.
        await openKanban();
        await showBoard(name[0].toUpperCase() + name.slice(1));
        const { a, b, cards } = notes[name];
        await app.waitFor(`return document.querySelectorAll('.kb-column[data-col-id="${b}"] .kb-card').length === 3`);
        // The second card of A onto the third of B, in its upper half: B's index 2.
        // The drag library leaves a hidden copy of a dragged item where it was until the list is
        // drawn again, and the boards share ids, so a card is picked among the items shown.
        const item = (col, id) => `.kb-column[data-col-id="${col}"] li:not([data-is-dnd-original-dragged-item]) .kb-card[data-card-id="${id}"]`;
        const src = `${item(a, cards[1])} .text`;
        const dst = item(b, cards[5]);
        // Both cards on screen and the board settled before the mouse goes down.
        await boardAtRest(src, dst);
        await dragCard(src, dst);
        const [table, container] = tables[name];
        const stored = (col) => q(`SELECT id, sort_order FROM ${table} WHERE ${container} = ${col} ORDER BY sort_order`);
        const want = [cards[3], cards[4], cards[1], cards[5]];
        // Each row of an order is written by itself: wait for all of it, places included.
        const placed = JSON.stringify(want.map((id, i) => ({ id, sort_order: i })));
        await until(() => JSON.stringify(stored(b)) === placed).catch(() => null);
        assert.deepEqual({ b: stored(b).map((r) => r.id), shown: Object.fromEntries(await board())[b] }, { b: want, shown: want });
        await until(() => stored(a).length === 2 && stored(a)[1].sort_order === 1);
        assert.deepEqual(stored(b).map((r) => r.sort_order), [0, 1, 2, 3]);
        assert.deepEqual(stored(a), [
          { id: cards[0], sort_order: 0 },
          { id: cards[2], sort_order: 1 },
        ]);
        const shown = Object.fromEntries(await board());
        assert.deepEqual(shown[b], want);
        await shot(`kanban-${name}`);
      });
    }

    it('dragging a chapter column changes the chapter order', async () => {
      await openKanban();
      await showBoard('Chapters');
      const [a, , c] = chapters;
      await app.waitFor(`return document.querySelectorAll('.kb-column').length === 3`);
      await app.drag(`.kb-column[data-col-id="${c}"] h2 .title`, `.kb-column[data-col-id="${a}"] h2 .title`, { steps: 40 });
      await until(() => q('SELECT id FROM chapters WHERE deleted = 0 AND book_id = (SELECT book_id FROM chapters WHERE id = ' + a + ') ORDER BY sort_order')[0].id === c);
      assert.deepEqual((await board()).map(([id]) => id)[0], c);
    });

    it('stores a chosen status, and a removed custom status leaves its cards as orphans', async () => {
      const card = notes.chapters.cards[0];
      await openKanban();
      await showBoard('Chapters');
      const pill = `.kb-card[data-card-id="${card}"] .status-pill`;
      await app.click(pill);
      await app.clickText('.status-menu button', 'Done');
      await until(() => q(`SELECT status FROM chapter_planning_notes WHERE id = ${card}`)[0].status === 'Done');
      // A custom status: added, chosen, then removed.
      await app.clickText('.status-manager button', 'Add custom status');
      await app.type('.status-manager input[type=text]', 'Research  notes');
      await app.keys(ENTER);
      await app.findByText('.status-manager .chip', 'Research notes');
      await until(() => q("SELECT value FROM project_settings WHERE key = 'custom_kanban_statuses'")[0]?.value === 'Research notes#6b46c1');
      await app.click(pill);
      await app.clickText('.status-menu button', 'Research notes');
      await until(() => q(`SELECT status FROM chapter_planning_notes WHERE id = ${card}`)[0].status === 'Research notes');
      await app.clickText('.status-manager button', 'Add custom status');
      await app.type('.status-manager input[type=text]', 'done');
      await app.keys(ENTER);
      assert.equal(await app.execute("return document.querySelector('.status-manager .message')?.textContent"), null);
      await app.findByText('.status-manager .chip', 'done');
      await shot('kanban-statuses');
      await app.click('.status-manager .chip button[aria-label="Remove Research notes"]');
      await until(() => q("SELECT value FROM project_settings WHERE key = 'custom_kanban_statuses'")[0]?.value === 'done#6b46c1');
      assert.equal(q(`SELECT status FROM chapter_planning_notes WHERE id = ${card}`)[0].status, 'Research notes');
      assert.equal(await app.execute(`return document.querySelector('${pill}').classList.contains('role-orphan')`), true);
      await app.click(pill);
      const orphan = await app.find('.status-menu button.orphan');
      assert.equal(await app.execute("return document.querySelector('.status-menu button.orphan').textContent.trim()"), 'Research notes');
      assert.ok(orphan);
      await shot('kanban-orphan-menu');
      await app.click(pill);
      await app.waitFor("return !document.querySelector('.status-menu')");
    });

    it('opens the entities board centred on ?focusEntity=', async () => {
      for (let i = 0; i < 8; i++) {
        await call('create_entity', { name: `Extra ${i + 1}`, entityType: 'other', description: '', color: '#2d4c6a' });
      }
      const target = q("SELECT id FROM entities WHERE name = 'Extra 5'")[0].id;
      await go('/');
      await app.find('.chapters-sidebar');
      await go(`/kanban?focusEntity=${target}`);
      await app.waitFor("return document.querySelector('.toggle button.active')?.textContent.trim() === 'Entities'");
      const off = () =>
        app.execute(
          `const b = document.querySelector('.board').getBoundingClientRect();
           const c = document.querySelector('.kb-column[data-col-id="${target}"]')?.getBoundingClientRect();
           return c ? Math.abs(c.left + c.width / 2 - (b.left + b.width / 2)) : 9999;`,
        );
      await until(async () => (await off()) < 2);
      assert.ok((await app.execute("return document.querySelector('.board').scrollLeft")) > 0);
      await shot('kanban-focus');
    });

    it('opens on the older board setting when there is no view state', async () => {
      await openKanban();
      await go('/');
      await app.find('.chapters-sidebar');
      // The kanban page stored its view state on leaving; an older project has only the board.
      await until(() => q("SELECT value FROM project_settings WHERE key = 'kanban_view_state'").length === 1);
      write("DELETE FROM project_settings WHERE key = 'kanban_view_state'; INSERT INTO project_settings (key, value) VALUES ('kanban_board', 'freeform');");
      await go('/kanban');
      await app.waitFor("return document.querySelector('.toggle button.active')?.textContent.trim() === 'Freeform'");
      await app.waitFor(`return document.querySelectorAll('.kb-column').length === 3`);
      await until(() => JSON.parse(q("SELECT value FROM project_settings WHERE key = 'kanban_view_state'")[0]?.value ?? '{}').board === 'freeform');
    });

    it('writes cards and columns through the dialogs and inline edits', async () => {
      await openKanban();
      await showBoard('Freeform');
      await app.waitFor("return document.querySelectorAll('.kb-column').length === 3");
      // A blank title creates nothing.
      await app.clickText('.add-column', 'Add Column');
      await app.find('input[placeholder="Column title..."]');
      assert.equal(await app.execute("return [...document.querySelectorAll('.modal-box button')].find((b) => b.textContent.trim() === 'Create').disabled"), true);
      await app.type('input[placeholder="Column title..."]', '   ');
      await app.keys(ENTER);
      await app.waitFor("return !document.querySelector('.modal-box')");
      assert.equal(q('SELECT COUNT(*) AS n FROM kanban_columns')[0].n, 3);
      await app.clickText('.add-column', 'Add Column');
      await app.type('input[placeholder="Column title..."]', `  Later  ${ENTER}`);
      await app.waitFor("return document.querySelectorAll('.kb-column').length === 4");
      const col = q("SELECT id FROM kanban_columns WHERE title = 'Later'")[0].id;
      const column = `.kb-column[data-col-id="${col}"]`;
      // A new card is created from its trimmed text; an edit keeps its spaces.
      await app.clickText(`${column} .add-card`, 'Add card');
      await app.findByText('.modal-box h2', 'New Card');
      await app.type('textarea[placeholder="Write your note..."]', '  Ask about the lighthouse  ');
      await app.clickText('.modal-box button', 'Create');
      await app.waitFor(`return document.querySelectorAll('${column} .kb-card').length === 1`);
      const [card] = q(`SELECT id, description FROM kanban_cards WHERE column_id = ${col}`);
      assert.equal(card.description, 'Ask about the lighthouse');
      // The board reloads after a creation: the new card is clicked once the board holds still and
      // the dialog has gone.
      await app.atRest([`${column} .kb-card .text`], "!document.querySelector('.board-wrap.hidden') && !document.querySelector('.modal-box')");
      await app.click(`${column} .kb-card .text`);
      await app.findByText('.modal-box h2', 'Edit Card');
      await app.type('textarea[placeholder="Write your note..."]', ' then the keeper ', { append: true });
      await app.clickText('.modal-box button', 'Done');
      await until(() => q(`SELECT description FROM kanban_cards WHERE id = ${card.id}`)[0].description === 'Ask about the lighthouse then the keeper ');
      await app.findByText(`${column} .kb-card .text`, 'then the keeper');
      await app.click(`${column} .kb-card .text`);
      await app.clickText('.modal-box button', 'Delete');
      await app.clickText('.modal-box button', 'Confirm delete');
      await until(() => q(`SELECT COUNT(*) AS n FROM kanban_cards WHERE id = ${card.id}`)[0].n === 0);
      await app.waitFor(`return document.querySelectorAll('${column} .kb-card').length === 0`);
      // Rename inline, then delete in two steps; the dialog covers the board until it has gone.
      await app.waitFor("return !document.querySelector('.modal-box')");
      await app.click(`${column} button[title="Rename"]`);
      await app.waitFor("return document.activeElement?.classList.contains('rename')");
      await app.execute('document.activeElement.select(); return true;');
      await app.keys(`Much later${ENTER}`);
      await until(() => q(`SELECT title FROM kanban_columns WHERE id = ${col}`)[0].title === 'Much later');
      await app.click(`${column} button[title="Delete"]`);
      // The question names what goes: on this board the column and its cards.
      await app.findByText(`${column} .delete-question`, 'Delete the column \u201cMuch later\u201d and its cards?');
      await app.clickText(`${column} button`, 'Confirm delete');
      await app.waitFor("return document.querySelectorAll('.kb-column').length === 3");
      assert.equal(q(`SELECT COUNT(*) AS n FROM kanban_columns WHERE id = ${col}`)[0].n, 0);
    });

    it('adds an entity and edits it in the entity dialog', async () => {
      await openKanban();
      await showBoard('Entities');
      const before = q('SELECT COUNT(*) AS n FROM entities')[0].n;
      // The board goes back to its stored scroll once its columns have drawn: a click aimed before
      // then lands beside the button.
      await app.atRest(['.add-column'], "!document.querySelector('.board-wrap.hidden')");
      await app.clickText('.add-column', 'Add Entity');
      await app.findByText('.modal-box h2', 'Edit Entity');
      const id = await until(() => q(`SELECT id FROM entities WHERE name = 'Entity ${before + 1}'`)[0]?.id);
      await app.clickText('.modal-box button.type', 'Place');
      await app.type('input[placeholder="Add alias..."]', `  The Old Light ${ENTER}`);
      await app.findByText('.modal-box .chip', 'The Old Light');
      await app.type('.modal-box label input[type=text]', 'Lighthouse');
      await app.clickText('.modal-box button', 'Done');
      await app.waitFor("return !document.querySelector('.modal-box')");
      await until(() => q(`SELECT name FROM entities WHERE id = ${id}`)[0].name === 'Lighthouse');
      assert.deepEqual(q(`SELECT entity_type, color FROM entities WHERE id = ${id}`), [{ entity_type: 'place', color: '#6a4c2d' }]);
      assert.deepEqual(q(`SELECT alias FROM aliases WHERE entity_id = ${id}`), [{ alias: 'The Old Light' }]);
      await app.findByText(`.kb-column[data-col-id="${id}"] h2`, 'Lighthouse');
      await shot('kanban-entity-added');
    });

    it('looks right in the dark theme', async () => {
      await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
      await app.clickText('.home-sidebar button', 'Themes');
      await app.clickText('.choice', 'Dark');
      await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
      await go('/timeflow');
      await app.waitFor("return document.querySelectorAll('.tf-card').length === 7");
      await shot('timeflow-dark');
      for (const name of ['chapters', 'entities', 'freeform']) {
        await openKanban();
        await showBoard(name[0].toUpperCase() + name.slice(1));
        await app.shot(`kanban-${name}-dark`);
      }
    });
  });
});
