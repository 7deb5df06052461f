// The settings editors of the formatting page in the real executable: a change in each of the
// eight editors reaches the project file as the whole JSON object (a planted unknown key kept,
// except in the three typography keys and outside the twelve header and footer slots) and the
// preview shows new pages; with the length unit in millimetres the margins show and take
// millimetres; the font picker lists the families the back end names. Screenshots of every
// editor in light and dark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME, ENTER, projectHome, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const { home, settingsFile, q, writeSettings } = projectHome('lantern.tlw');
const base = 'tlw-app://localhost/project/lantern.tlw';

const DARK = { ...DARK_THEME, '--tlw-bg-hover': '#3d3832', '--tlw-accent-light': '#2a3a35' };

const shot = (app, name) => app.shot(name);

const go = (app, path) => app.call('POST', '/url', { url: `${base}${path}` });
const js = (app, body) => app.execute(body);
const pageVersion = async (app) =>
  Number(
    /\?v=(\d+)/.exec(
      (await js(app, `return [...document.querySelectorAll('.frame img')].find((i) => i.complete && i.naturalWidth > 0)?.getAttribute('src') ?? ''`)) ?? '',
    )?.[1] ?? -1,
  );

const invoke = (app, cmd, args) => app.invoke(cmd, args);

async function chooseCategory(app, label) {
  await js(
    app,
    `const s = document.querySelector('[aria-label="Select settings category"]');
     const o = [...s.options].find((x) => x.textContent.trim() === ${JSON.stringify(label)});
     s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
  );
}

/** Chooses the entry `label` of the labelled drop-down in the editor. */
async function chooseOption(app, selectLabel, label) {
  await js(
    app,
    `const s = document.querySelector('.fmt-editor select[aria-label=${JSON.stringify(selectLabel)}]');
     const o = [...s.options].find((x) => x.textContent.trim() === ${JSON.stringify(label)});
     s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
  );
}

const column = (name) => q(`SELECT ${name} AS v FROM format_profiles WHERE id = ${profileId}`)[0].v;
const stored = (name) => JSON.parse(column(name));
let profileId = 0;

describe('format settings editors', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Lantern');
    await app.click('.prose-editor');
    const typed = 'The lamp swung in the wind and the ferry kept its course. '.repeat(20);
    await app.insertText(typed);
    await app.savedChapterText(q('SELECT id FROM chapters')[0].id, typed.trim());
    // A key no editor knows is planted in every category of the first print profile.
    await invoke(app, 'seed_format_profiles', {});
    const first = q('SELECT id, target_type FROM format_profiles ORDER BY sort_order, id')[0];
    assert.equal(first.target_type, 'print');
    profileId = first.id;
    for (const category of ['chapter_headings_json', 'paragraph_json', 'headings_json', 'breaks_json', 'print_layout_json', 'typography_json']) {
      await invoke(app, 'update_profile_category', { profileId, category, json: '{"planted":"kept"}' });
    }
    await invoke(app, 'update_profile_category', {
      profileId,
      category: 'header_footer_json',
      json: JSON.stringify({ planted: 'kept', slots: { stray_slot: { content: 'custom' } } }),
    });
    await go(app, '/format');
    await until(async () => (await pageVersion(app)) > 0, 60_000);
    await app.clickText('[data-tab-id]', 'Customise');
    await app.find('.fmt-editor');
  });
  after(() => app?.close());

  // Each editor: the change a user makes, what the stored object then holds, and how many keys
  // the whole object has (the editor's own and the planted one).
  const EDITORS = [
    {
      category: 'Chapter Headings',
      column: 'chapter_headings_json',
      keys: 36,
      act: (a) => a.click('button[aria-expanded="false"] [aria-label="Chapter Number"]'),
      check: (o) => o.number_enabled === true && o.title_enabled === true && o.sink_em === 6,
    },
    {
      category: 'Paragraph',
      column: 'paragraph_json',
      keys: 20,
      act: (a) => a.click('[aria-label="Drop Caps"]'),
      check: (o) => o.drop_cap_enabled === true && o.paragraph_style === 'indented',
    },
    {
      category: 'Headings',
      column: 'headings_json',
      keys: 35,
      act: (a) => a.clickText('.fmt-editor label', 'No indent after heading'),
      check: (o) => o.no_indent_after === false && o.h2_size_pt === 16,
    },
    {
      category: 'Breaks',
      column: 'breaks_json',
      keys: 8,
      act: (a) => a.clickText('.fmt-editor [role="radio"]', 'Asterism'),
      check: (o) => o.style === 'asterism' && o.space_above_em === 1.2,
    },
    {
      category: 'Print Layout',
      column: 'print_layout_json',
      keys: 9,
      act: async (a) => {
        await a.click('input[aria-label="Top margin"]');
        await a.keys(`1.2${ENTER}`);
      },
      check: (o) => o.margin_top_in === 1.2 && o.justify === true,
    },
    {
      category: 'Typography',
      column: 'typography_json',
      act: (a) => chooseOption(a, 'Font size', '12 pt'),
      check: (o) => o.size_pt === 12,
      exact: ['font', 'line_spacing', 'size_pt'],
    },
    {
      category: 'Header / Footer',
      column: 'header_footer_json',
      keys: 12,
      act: async (a) => {
        await a.click('button.cell[title="recto header right"]');
        await a.clickText('.slot-editor .contents button', 'Page Number');
      },
      check: (o) =>
        o.slots.recto_header_right?.content === 'page_number' &&
        Object.keys(o.slots).length === 12 &&
        !('stray_slot' in o.slots),
    },
  ];

  for (const e of EDITORS) {
    it(`stores a change in ${e.category} whole and refreshes the preview`, async () => {
      await chooseCategory(app, e.category);
      await app.find('.fmt-editor');
      await shot(app, `settings-${e.column}-light`);
      const before = await pageVersion(app);
      await e.act(app);
      const o = await until(() => {
        const v = stored(e.column);
        return e.check(v) ? v : null;
      });
      if (e.exact) {
        assert.deepEqual(Object.keys(o).sort(), e.exact);
      } else {
        assert.equal(o.planted, 'kept');
        assert.equal(Object.keys(o).length, e.keys);
      }
      await until(async () => (await pageVersion(app)) > before, 60_000);
      if (e.column === 'header_footer_json') {
        await shot(app, 'settings-slot-editor-light');
      }
    });
  }

  it('stores an uploaded break image by its id and shows it', async () => {
    const file = join(home.root, 'fleuron.png');
    execFileSync('convert', ['-size', '80x20', 'xc:#2d6a5e', file]);
    await chooseCategory(app, 'Breaks');
    await app.clickText('.fmt-editor [role="radio"]', 'Image (PNG/SVG)');
    await app.findByText('.image-slot button', 'Upload PNG or SVG');
    await app.type('.image-slot input[type="file"]', file, { append: true });
    const o = await until(() => {
      const v = stored('breaks_json');
      return typeof v.image_id === 'number' ? v : null;
    });
    assert.equal(o.style, 'image');
    assert.equal(o.planted, 'kept');
    await until(() => js(app, `const i = document.querySelector('.image-slot img'); return i && i.complete && i.naturalWidth === 80`));
    await shot(app, 'settings-break-image-light');
  });

  it('switches the profile to Ebook with the reading devices offered, and back to Print', async () => {
    await chooseCategory(app, 'Target Format');
    await app.clickText('.targets button', 'Ebook');
    await until(() => q(`SELECT target_type AS t FROM format_profiles WHERE id = ${profileId}`)[0].t === 'ebook');
    await app.clickText('button.device', 'Kobo Libra');
    await until(() => js(app, `return document.querySelector('button.device.selected')?.textContent.includes('Kobo Libra')`));
    const offered = await js(app, `return [...document.querySelector('[aria-label="Select settings category"]').options].map((o) => o.textContent.trim())`);
    assert.ok(!offered.includes('Print Layout') && !offered.includes('Header / Footer'));
    await shot(app, 'settings-target-ebook-light');
    await app.clickText('.targets button', 'Print');
    await until(() => q(`SELECT target_type AS t FROM format_profiles WHERE id = ${profileId}`)[0].t === 'print');
    await until(async () => (await pageVersion(app)) > 0, 60_000);
  });

  it('writes the trim at once from the Target Format catalogue', async () => {
    await chooseCategory(app, 'Target Format');
    await app.findByText('.size', '5 × 8″');
    await shot(app, 'settings-target-light');
    const before = await pageVersion(app);
    await app.clickText('button.size', '5 × 8″');
    await until(() => {
      const p = q(`SELECT trim_width_in AS w, trim_height_in AS h, target_type AS t FROM format_profiles WHERE id = ${profileId}`)[0];
      return p.w === 5 && p.h === 8 && p.t === 'print';
    });
    await until(async () => (await pageVersion(app)) > before, 60_000);
    assert.equal(await js(app, `return document.querySelectorAll('.size.selected').length`), 1);
  });

  it('lists the families the back end names in the font picker, and stores the one chosen', async () => {
    const families = await invoke(app, 'list_system_fonts', {});
    assert.ok(families.length > 0);
    await chooseCategory(app, 'Typography');
    await app.click('button[aria-label="Body font"]');
    await app.find('.font-picker [role="option"]');
    const listed = await js(app, `return [...document.querySelectorAll('.font-picker [role="option"]')].map((o) => o.textContent.trim())`);
    assert.deepEqual(listed, families);
    const pick = families.find((f) => f !== stored('typography_json').font);
    await app.type('input[aria-label="Search fonts"]', pick.toLowerCase());
    await shot(app, 'settings-font-picker-light');
    await app.clickText('.font-picker [role="option"] button', pick);
    await until(() => stored('typography_json').font === pick);
    assert.equal(await js(app, `return document.querySelector('button[aria-label="Body font"]').textContent.trim()`), pick);
  });

  it('shows and takes the margins in millimetres when the unit is mm', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), formatLengthUnit: 'mm' }));
    await go(app, '/format');
    await until(async () => (await pageVersion(app)) > 0, 60_000);
    await app.clickText('[data-tab-id]', 'Customise');
    await chooseCategory(app, 'Print Layout');
    const top = await app.find('input[aria-label="Top margin"]');
    assert.equal(await js(app, `return document.querySelector('input[aria-label="Top margin"]').value`), '30.5');
    assert.match(await js(app, `return document.querySelector('.fmt-editor').textContent`), /Reset to recommended for 127×203mm/);
    await shot(app, 'settings-print-layout-mm-light');
    await app.click(`element:${top}`);
    await app.keys(`22.2${ENTER}`);
    await until(() => Math.abs(stored('print_layout_json').margin_top_in - 22.2 / 25.4) < 1e-9);
    await app.trackTimers();
    await app.click(`element:${top}`);
    await app.keys(`abc${ENTER}`);
    await app.idle();
    assert.equal(await js(app, `return document.querySelector('input[aria-label="Top margin"]').value`), '22.2');
    assert.ok(Math.abs(stored('print_layout_json').margin_top_in - 22.2 / 25.4) < 1e-9);
  });

  it('looks right in dark', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), themeOverrides: DARK }));
    await go(app, '/format');
    await until(async () => (await pageVersion(app)) > 0, 60_000);
    await app.clickText('[data-tab-id]', 'Customise');
    for (const e of [...EDITORS, { category: 'Target Format', column: 'trim' }]) {
      await chooseCategory(app, e.category);
      await app.find('.fmt-editor');
      await shot(app, `settings-${e.column}-dark`);
    }
  });
});
