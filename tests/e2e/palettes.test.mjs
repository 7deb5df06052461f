// The palette screens in the real executable, from a fresh data directory: the home page's palette
// manager (the read-only built-in palette, copying, creating, inline edits, the three kinds of
// deletion confirmation) with every change confirmed in palettes.db through sqlite3, and the
// project's palettes page with its live search, group view and the effect of switching palettes
// off. Screenshots land in TLW_E2E_SHOTS (or the run's temporary folder) for a look by eye. Each
// case starts from a page of its own and plants the palettes it edits, so one that fails leaves the
// next to run as it would alone.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ELEMENT, ENTER, freshHome, skipWithoutFrontend as skip, sqlite, startApp, until } from './driver.mjs';

const ESCAPE = '\uE00C';

describe('palette screens', { skip }, () => {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
  const db = join(dataDir, 'palettes.db');
  const shots = process.env.TLW_E2E_SHOTS || join(home.root, 'shots');
  let app;
  const q = (sql) => sqlite(db, sql);
  /** Saves a screenshot once the page has painted its latest change. */
  const shot = async (name) => {
    await app.settled();
    await app.screenshot(join(shots, `${name}.png`));
  };
  const text = (selector) => app.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent.trim() ?? null;`);
  const texts = (selector) =>
    app.execute(`return [...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent.trim());`);
  const count = (selector) => app.execute(`return document.querySelectorAll(${JSON.stringify(selector)}).length;`);
  const chip = (name) =>
    app.waitFor(
      `return [...document.querySelectorAll('.chip')].find((c) => c.querySelector('.chip-name .name').textContent === ${JSON.stringify(name)})?.dataset.paletteId;`,
    );
  const systemId = () => q('SELECT id FROM palettes WHERE is_system = 1')[0].id;
  const systemName = () => q('SELECT name FROM palettes WHERE is_system = 1')[0].name;
  const script = (answers) => app.bridge('(t, a) => t.invoke("test_dialog_script", { answers: a })', [answers]);

  /** Moves the pointer over an element, so that its row shows the actions kept for hovering. */
  async function hover(selector) {
    const id = await app.find(selector);
    await app.stillAt(id);
    await app.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pointerMove', duration: 0, origin: { [ELEMENT]: id }, x: 0, y: 0 }],
        },
      ],
    });
    await app.call('DELETE', '/actions');
  }

  /** Hovers a row found by its text, then clicks one of its actions by title. */
  async function rowAction(rowSelector, rowText, title) {
    const id = await app.findByText(rowSelector, rowText);
    await app.execute(
      `document.querySelectorAll('[data-hover-target]').forEach((e) => e.removeAttribute('data-hover-target'));
       arguments[0].setAttribute('data-hover-target', '');`,
      [{ [ELEMENT]: id }],
    );
    await hover('[data-hover-target]');
    await app.click(`[data-hover-target] button[title="${title}"]`);
  }

  /** Scrolls a long list to its end until it shows `n` group rows (it grows as it is scrolled). */
  async function scrolledRows(scroller, n) {
    const sel = JSON.stringify(scroller);
    assert.ok((await count(`${scroller} .group-row`)) < n, 'a long list starts with its first rows');
    // A batch of rows at a time: slow on a loaded machine.
    await app.waitFor(
      `const el = document.querySelector(${sel}); el.scrollTop = el.scrollHeight;
       return el.querySelectorAll('.group-row').length === ${n};`,
      30_000,
    );
    await app.execute(`document.querySelector(${sel}).scrollTop = 0;`);
  }

  /** The message dialogs asked for so far, once there are at least `n`. */
  async function messages(n) {
    const asked = async () => (await app.invoke('test_dialog_requests')).filter((r) => r.dialog === 'message');
    return until(async () => {
      const all = await asked();
      return all.length >= n ? all : null;
    });
  }

  /** The home page, from wherever the last case left the window. */
  async function homePage() {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-sidebar');
  }

  /**
   * Plants a palette with one group, one section of that group and words in it, through the back
   * end, and answers their ids.
   */
  async function plantPalette(name, { group, description = null, section, words = [] }) {
    const palette = (await app.invoke('create_palette', { name, description: null })).id;
    const groupId = (await app.invoke('create_word_group', { paletteId: palette, name: group, description })).id;
    const sectionId = (await app.invoke('add_section', { groupId, name: section })).id;
    for (const word of words) {
      await app.invoke('add_word_entry', { groupId, sectionId, word });
    }
    return { palette, group: groupId, section: sectionId };
  }

  /** The copy of the built-in palette, made through the back end unless a case made it already. */
  async function systemCopy() {
    const name = `${systemName()} (Copy)`;
    const [row] = q(`SELECT id FROM palettes WHERE name = '${name.replaceAll("'", "''")}'`);
    return row ? row.id : (await app.invoke('copy_palette', { id: systemId(), newName: name })).id;
  }

  /** Switches the built-in palette on and every other palette off, through the back end. */
  async function onlySystemOn() {
    for (const { id, is_system: system } of q('SELECT id, is_system FROM palettes')) {
      await app.invoke('toggle_palette', { id, active: system === 1 });
    }
  }

  /** The manager with a planted palette's group open in the editor. */
  async function openGroup(palette, group) {
    await homePage();
    await showManager();
    await app.click(`.chip[data-palette-id="${palette}"] .chip-name`);
    await app.clickText('.group-row', group);
    await app.findByText('.group-editor .group-name', group);
  }

  /** The project's palettes page, creating the project the first time. */
  async function projectPalettes() {
    await homePage();
    await app.clickText('.home-sidebar button', 'Projects');
    if (!existsSync(join(folder, 'quiet-hours.tlw'))) {
      await app.clickText('button', '+ New Manuscript');
      await app.type('input[placeholder="Untitled manuscript..."]', `Quiet Hours${ENTER}`);
      await app.waitFor("return document.querySelector('.project-title')?.textContent === 'Quiet Hours'");
    } else {
      await app.click('.project-card a.open');
    }
    await app.clickText('.nav-tabs-tlw a', 'Palettes');
    await app.findByText('.palettes-page h1', 'Word Palettes');
    await app.waitFor("return document.querySelector('.palettes-page .search-box')");
  }

  async function chooseSection(value) {
    await app.execute(
      `const s = document.querySelector('#palette-section-choice'); s.value = arguments[0]; s.dispatchEvent(new Event('change', { bubbles: true }));`,
      [value],
    );
  }

  async function showManager() {
    await app.clickText('.home-sidebar button', 'Word Palettes');
    await app.findByText('.palettes-manager h1', 'Word Palettes');
    await app.waitFor("return document.querySelectorAll('.chip').length > 0");
  }

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(dataDir, { recursive: true });
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
  });
  after(() => app?.close());

  it('shows the built-in palette with its count and lock, read-only', async () => {
    await homePage();
    await showManager();
    const id = await chip(systemName());
    const sel = `.chip[data-palette-id="${id}"]`;
    const [{ n }] = q(`SELECT COUNT(*) AS n FROM word_entries e JOIN word_groups g ON e.group_id = g.id WHERE g.palette_id = ${id}`);
    assert.equal(await text(`${sel} .chip-name .count`), String(n));
    assert.equal(await count(`${sel} .lock[title="System default — read only"]`), 1);
    assert.equal(await count(`${sel} button[title="Delete palette"]`), 0);
    assert.equal(await count(`${sel} button[title="Copy palette"]`), 1);
    assert.equal(await app.execute(`return getComputedStyle(document.querySelector('${sel}')).borderTopStyle;`), 'dashed');
    await app.findByText('.hint', 'Select a palette above to manage its word groups.');

    await app.click(`${sel} .chip-name`);
    await app.findByText('.group-pane .hint', 'Select a group to view its words.');
    const [{ groups }] = q(`SELECT COUNT(*) AS groups FROM word_groups WHERE palette_id = ${id}`);
    await scrolledRows('.groups-pane', groups);
    await app.clickText('.group-row', 'Fear');
    await app.findByText('.group-editor .group-name', 'Fear');
    for (const control of ['.word-form', '.add-group', '.add-description', '.group-editor .actions', '.group-editor .icon-btn']) {
      assert.equal(await count(control), 0, control);
    }
    await shot('manager-built-in');
  });

  it('copies the built-in palette into an editable palette that is selected', async () => {
    const name = systemName();
    await homePage();
    await showManager();
    await app.click(`.chip[data-palette-id="${systemId()}"] button[title="Copy palette"]`);
    assert.equal(await app.execute("return document.querySelector('#palette-copy-name').value"), `${name} (Copy)`);
    await app.clickText('.copy-form button', 'Copy');
    const id = await chip(`${name} (Copy)`);
    await app.waitFor(`return document.querySelector('.chip[data-palette-id="${id}"]').classList.contains('selected')`);
    assert.deepEqual(q(`SELECT is_system, is_active, (SELECT COUNT(*) FROM word_groups WHERE palette_id = ${id}) AS groups FROM palettes WHERE id = ${id}`), [
      { is_system: 0, is_active: 1, groups: q(`SELECT COUNT(*) AS n FROM word_groups WHERE palette_id = ${systemId()}`)[0].n },
    ]);
    assert.equal(await count('.copy-form'), 0);
    await app.clickText('.group-row', 'Fear');
    await app.findByText('.group-editor .group-name', 'Fear');
    for (const control of ['.word-form', '.add-group', `.chip[data-palette-id="${id}"] button[title="Delete palette"]`]) {
      assert.equal(await count(control), 1, control);
    }
    await hover('.group-header');
    await shot('manager-copy');
  });

  it('creates a palette, a group and words under a new and a reused heading', async () => {
    await homePage();
    await showManager();
    await app.clickText('button', '+ New Palette');
    await app.type('input[placeholder="Palette name..."]', `  Moods  ${ENTER}`);
    const id = Number(await chip('Moods'));
    assert.deepEqual(q(`SELECT name, description, is_system, is_active FROM palettes WHERE id = ${id}`), [
      { name: 'Moods', description: null, is_system: 0, is_active: 1 },
    ]);
    await app.findByText('.none', 'No groups yet.');
    await app.findByText('.group-pane .hint', 'Select a group to edit, or create a new one.');

    await app.clickText('button', '+ Add Group');
    await app.type('input[placeholder="Group name..."]', `Longing${ENTER}`);
    await app.findByText('.group-row.selected', 'Longing');
    const [longing] = q(`SELECT id, name, description FROM word_groups WHERE palette_id = ${id}`);
    assert.deepEqual(longing, { id: longing.id, name: 'Longing', description: null });

    await chooseSection('new');
    await app.type('input[placeholder="New section heading..."]', 'Body');
    await app.type('textarea[placeholder^="Add your phrases"]', `an ache under the ribs${ENTER}that will not settle`);
    await app.clickText('.word-form button', 'Add words');
    await app.findByText('.section-heading h3', 'Body');
    const [body] = q(`SELECT id, name FROM word_sections WHERE group_id = ${longing.id}`);
    assert.equal(body.name, 'Body');
    assert.deepEqual(q(`SELECT section_id, word FROM word_entries WHERE group_id = ${longing.id}`), [
      { section_id: body.id, word: 'an ache under the ribs\nthat will not settle' },
    ]);
    assert.equal(await app.execute("return document.querySelector('textarea[placeholder^=\"Add your phrases\"]').value"), '');
    assert.equal(await app.execute("return document.querySelector('#palette-section-choice').value"), `section-${body.id}`);
    await app.findByText('.group-row.selected', 'Longing (1)');

    await app.clickText('button', '+ Add Group');
    await app.type('input[placeholder="Group name..."]', `Nostalgia${ENTER}`);
    await app.findByText('.group-editor .group-name', 'Nostalgia');
    const [nostalgia] = q(`SELECT id FROM word_groups WHERE palette_id = ${id} AND name = 'Nostalgia'`);
    await chooseSection('new');
    await app.findByText('.previous-label', 'Or reuse a previous heading:');
    await app.clickText('.heading-chip', 'Body');
    await app.findByText('.section-heading h3', 'Body');
    const [reused] = q(`SELECT id, name FROM word_sections WHERE group_id = ${nostalgia.id}`);
    assert.equal(reused.name, 'Body');
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM word_entries WHERE group_id = ${nostalgia.id}`), [{ n: 0 }]);
    await app.findByText('.none', 'No words yet');
    // The group's own heading is no longer suggested.
    await chooseSection('new');
    await app.waitFor("return document.querySelector('input[placeholder=\"New section heading...\"]')");
    assert.ok(!(await texts('.heading-chip')).includes('Body'));
    await chooseSection(`section-${reused.id}`);
    await app.type('textarea[placeholder^="Add your phrases"]', 'a faded photograph');
    await app.clickText('.word-form button', 'Add words');
    await app.findByText('.group-editor .word', 'a faded photograph');
    assert.deepEqual(q(`SELECT section_id, word FROM word_entries WHERE group_id = ${nostalgia.id}`), [
      { section_id: reused.id, word: 'a faded photograph' },
    ]);
  });

  it('saves inline edits with Enter and drops them with Escape', async () => {
    const planted = await plantPalette('Evenings', { group: 'Nostalgia', section: 'Body', words: ['a faded photograph'] });
    const nostalgia = { id: planted.group };
    await openGroup(planted.palette, 'Nostalgia');
    await rowAction('.group-header', 'Nostalgia', 'Rename group');
    await app.keys(`Yearning${ENTER}`);
    await app.findByText('.group-editor .group-name', 'Yearning');
    assert.deepEqual(q(`SELECT name FROM word_groups WHERE id = ${nostalgia.id}`), [{ name: 'Yearning' }]);

    await rowAction('.word-row', 'a faded photograph', 'Edit word');
    await app.keys(`an old song${ESCAPE}`);
    await app.findByText('.group-editor .word', 'a faded photograph');
    assert.deepEqual(q(`SELECT word FROM word_entries WHERE group_id = ${nostalgia.id}`), [{ word: 'a faded photograph' }]);

    await rowAction('.word-row', 'a faded photograph', 'Edit word');
    await app.keys(`an old song${ENTER}`);
    await app.findByText('.group-editor .word', 'an old song');
    assert.deepEqual(q(`SELECT word FROM word_entries WHERE group_id = ${nostalgia.id}`), [{ word: 'an old song' }]);

    await app.clickText('.add-description', '+ add description');
    await app.keys(`a pull toward${ENTER}`);
    await app.findByText('.description', 'a pull toward');
    assert.deepEqual(q(`SELECT description FROM word_groups WHERE id = ${nostalgia.id}`), [{ description: 'a pull toward' }]);

    await rowAction('.section-heading', 'Body', 'Rename section');
    await app.keys(`Memory${ESCAPE}`);
    await app.findByText('.section-heading h3', 'Body');
    assert.deepEqual(q(`SELECT name FROM word_sections WHERE group_id = ${nostalgia.id}`), [{ name: 'Body' }]);
  });

  it('confirms and cancels each kind of deletion', async () => {
    const planted = await plantPalette('Weather', { group: 'Yearning', description: 'a pull toward', section: 'Body', words: ['an old song'] });
    const group = { id: planted.group };
    await openGroup(planted.palette, 'Yearning');
    // A word and a section: a check mark and a cross in place.
    await rowAction('.word-row', 'an old song', 'Delete word');
    await app.click('.word-row button[title="Cancel"]');
    await rowAction('.word-row', 'an old song', 'Delete word');
    await app.click('.word-row button[title="Confirm delete"]');
    await app.findByText('.none', 'No words yet');
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM word_entries WHERE group_id = ${group.id}`), [{ n: 0 }]);

    await rowAction('.section-heading', 'Body', 'Delete section');
    await shot('manager-confirm-section');
    await app.click('.section-heading button[title="Confirm delete"]');
    await app.waitFor("return !document.querySelector('.section-heading')");
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM word_sections WHERE group_id = ${group.id}`), [{ n: 0 }]);

    // The description: removed, and "+ add description" comes back.
    await rowAction('.description-row', 'a pull toward', 'Remove description');
    await app.click('.description-row button[title="Confirm remove"]');
    await app.findByText('.add-description', '+ add description');
    assert.deepEqual(q(`SELECT description FROM word_groups WHERE id = ${group.id}`), [{ description: null }]);

    // The group: the banner.
    await rowAction('.group-header', 'Yearning', 'Delete group');
    await app.findByText('.banner', "Delete Yearning and all of its sections and words? This can't be undone.");
    await shot('manager-confirm-group');
    await app.clickText('.banner button', 'Cancel');
    await app.waitFor("return !document.querySelector('.banner')");
    await rowAction('.group-header', 'Yearning', 'Delete group');
    await app.clickText('.banner button', 'Delete group');
    await app.findByText('.group-pane .hint', 'Select a group to edit, or create a new one.');
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM word_groups WHERE id = ${group.id}`), [{ n: 0 }]);

    // The palette: the system dialog, answered by the test build.
    const id = await chip('Weather');
    const asked = (await messages(0)).length;
    assert.ok(!(await script([{ confirmed: false }])).err);
    await app.click(`.chip[data-palette-id="${id}"] button[title="Delete palette"]`);
    const requests = await messages(asked + 1);
    assert.equal(requests.at(-1).message, 'Delete "Weather" and all its groups/words?');
    assert.equal(await count(`.chip[data-palette-id="${id}"]`), 1);
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM palettes WHERE id = ${id}`), [{ n: 1 }]);
    assert.ok(!(await script([{ confirmed: true }])).err);
    await app.click(`.chip[data-palette-id="${id}"] button[title="Delete palette"]`);
    await app.waitFor(`return !document.querySelector('.chip[data-palette-id="${id}"]')`);
    await app.findByText('.hint', 'Select a palette above to manage its word groups.');
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM palettes WHERE id = ${id}`), [{ n: 0 }]);
    assert.deepEqual(q(`SELECT COUNT(*) AS n FROM word_groups WHERE palette_id = ${id}`), [{ n: 0 }]);
    assert.equal((await messages(asked + 2)).length, asked + 2);
  });

  it('searches the palettes page as the author types', async () => {
    // Only the built-in palette stays on, so each group is listed once: the copy is switched off
    // here, the palettes other cases made through the back end.
    const copy = await systemCopy();
    await onlySystemOn();
    await app.invoke('toggle_palette', { id: copy, active: true });
    await homePage();
    await showManager();
    await app.click(`.chip[data-palette-id="${copy}"] button.switch`);
    await app.waitFor(`return document.querySelector('.chip[data-palette-id="${copy}"] button.switch[title="Inactive — click to enable"]')`);
    assert.deepEqual(q(`SELECT is_active FROM palettes WHERE id = ${copy}`), [{ is_active: 0 }]);

    await projectPalettes();
    await app.waitFor("return document.activeElement?.getAttribute('placeholder') === 'Search groups and words...'");
    const active = q('SELECT COUNT(*) AS n FROM word_groups g JOIN palettes p ON g.palette_id = p.id WHERE p.is_active = 1')[0].n;
    await scrolledRows('.browser-body', active);
    assert.match(await text('.browser-body .group-row'), /^\S.* \d+ words$/);

    await app.type('.search-box input', 'f');
    await app.waitFor("return document.querySelector('.browser-body .label')");
    await app.type('.search-box input', 'fear');
    await app.waitFor("return document.querySelector('.browser-body .group-row .name')?.textContent === 'Fear'");
    assert.equal((await texts('.browser-body .label'))[0], 'Groups');
    await shot('page-results');

    await app.type('.search-box input', 'sick');
    await app.waitFor("return [...document.querySelectorAll('.browser-body .group-row .name')].some((e) => e.textContent === 'Homesickness')");

    await app.type('.search-box input', 'qzxvqk');
    await app.findByText('.browser-body .empty', 'No results for "qzxvqk"');

    await app.type('.search-box input', 'fists');
    await app.findByText('.browser-body .label', 'Matching words');
    // The answers to the shorter queries typed on the way ("fi", "fis", …) come first; wait for the last.
    await app.waitFor(
      "const words = [...document.querySelectorAll('.hit-block .word')]; return words.length > 0 && words.every((e) => e.textContent.includes('fists'));",
    );
    const header = await text('.hit-header');
    const before = await app.execute("return document.querySelector('.browser-body').innerText");
    await app.click('.hit-header');
    await app.findByText('.group-view .group-name', header);
    await app.findByText('.search-box .back', 'Back');
    assert.equal(await count('.group-view .section .words'), 0);
    const toggle = await app.findByText('.section-toggle', 'Physical Signals');
    const [{ n }] = q(
      `SELECT COUNT(*) AS n FROM word_entries e JOIN word_sections s ON e.section_id = s.id JOIN word_groups g ON s.group_id = g.id JOIN palettes p ON g.palette_id = p.id WHERE p.is_system = 1 AND g.name = '${header}' AND s.name = 'Physical Signals'`,
    );
    assert.equal(await app.execute('return arguments[0].querySelector(".count").textContent', [{ [ELEMENT]: toggle }]), `(${n})`);
    await app.click(`element:${toggle}`);
    await app.waitFor('return document.querySelectorAll(".group-view .section .words .word").length > 0');
    assert.equal(await count('.group-view .section .words .word'), n);
    await shot('page-group');
    await app.click(`element:${toggle}`);
    await app.waitFor("return document.querySelectorAll('.group-view .section .words').length === 0");

    await app.clickText('.search-box .back', 'Back');
    await app.waitFor("return !document.querySelector('.group-view')");
    assert.equal(await app.execute("return document.querySelector('.browser-body').innerText"), before);
  });

  it('leaves the groups of a palette switched off out of the list and the results', async () => {
    const fearRows = async () => {
      await app.type('.search-box input', 'fear');
      await app.waitFor(
        "return [...document.querySelectorAll('.browser-body .group-row .name')].some((e) => e.textContent === 'Fear') || document.querySelector('.browser-body .empty')",
      );
      return (await texts('.browser-body .group-row .name')).filter((t) => t === 'Fear').length;
    };
    const goToPage = async () => {
      await app.click('a.back');
      await app.waitFor("return document.querySelector('.home-sidebar')");
    };
    await onlySystemOn();
    await projectPalettes();
    assert.equal(await fearRows(), 1);
    await goToPage();
    await showManager();
    await app.click(`.chip[data-palette-id="${systemId()}"] button.switch`);
    await app.waitFor(`return document.querySelector('.chip[data-palette-id="${systemId()}"] button.switch[aria-pressed="false"]')`);
    assert.deepEqual(q(`SELECT is_active FROM palettes WHERE is_system = 1`), [{ is_active: 0 }]);
    await app.clickText('.home-sidebar button', 'Projects');
    await app.click('.project-card a.open');
    await app.clickText('.nav-tabs-tlw a', 'Palettes');
    await app.waitFor("return document.querySelector('.palettes-page .search-box')");
    assert.equal(await count('.browser-body .group-row'), 0);
    await app.type('.search-box input', 'fear');
    await app.findByText('.browser-body .empty', 'No results for "fear"');

    await goToPage();
    await showManager();
    await app.click(`.chip[data-palette-id="${systemId()}"] button.switch`);
    await app.waitFor(`return document.querySelector('.chip[data-palette-id="${systemId()}"] button.switch[aria-pressed="true"]')`);
    await app.clickText('.home-sidebar button', 'Projects');
    await app.click('.project-card a.open');
    await app.clickText('.nav-tabs-tlw a', 'Palettes');
    await app.waitFor("return document.querySelector('.palettes-page .search-box')");
    assert.equal(await fearRows(), 1);
  });

  it('looks right in the dark theme', async () => {
    const copy = await systemCopy();
    await homePage();
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await showManager();
    await app.click(`.chip[data-palette-id="${copy}"] .chip-name`);
    await app.clickText('.group-row', 'Fear');
    await app.findByText('.group-editor .group-name', 'Fear');
    await chooseSection('new');
    await app.type('input[placeholder="New section heading..."]', 'Voice');
    await app.type('textarea[placeholder^="Add your phrases"]', 'a breath held too long');
    await shot('manager-dark');
    await projectPalettes();
    await app.type('.search-box input', 'fists');
    await app.findByText('.browser-body .label', 'Matching words');
    // The answers to the shorter queries typed on the way ("fi", "fis", …) come first; wait for the last.
    await app.waitFor(
      "const words = [...document.querySelectorAll('.hit-block .word')]; return words.length > 0 && words.every((e) => e.textContent.includes('fists'));",
    );
    await shot('page-dark');
  });
});
