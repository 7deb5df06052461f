// The formatting page's "Pages" mode in the real executable: the seeded matter pages around the
// chapters with the hand each falls on; pages added, renamed (and a rename cancelled), removed and
// dragged within their zone; a page excluded from a profile with its pill; each of the three page
// editors writing its content (read back with sqlite3) which the next compile's markup carries;
// the e-book tag bar moving a page from one tag to another. Screenshots in light and dark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME as DARK, ENTER, projectHome, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const ESCAPE = '\uE00C';
const CONTROL = '\uE009';

const { home, settingsFile, q, writeSettings } = projectHome('quay.tlw');
const markupFile = join(home.env.TMPDIR, 'tlw_typst_debug.typ');
const base = 'tlw-app://localhost/project/quay.tlw';

const shot = (app, name) => app.shot(name);

const go = (app, path) => app.call('POST', '/url', { url: `${base}${path}` });
const js = (app, body) => app.execute(body);
const pages = () => q('SELECT id, page_role, title, content, position, sort_order, vertical_align, ebook_metadata_tag FROM format_pages ORDER BY position, sort_order');
const page = (title) => pages().find((p) => p.title === title);
const entry = (id) => `li.page-entry[data-page-id="${id}"]`;
const titles = (zone) =>
  js(app_, `return [...document.querySelectorAll('ul[aria-label="${zone}"] li.page-entry .title')].map((e) => e.textContent.trim())`);
const pageImages = (app) =>
  js(app, `return [...document.querySelectorAll('.frame img')].filter((i) => i.complete && i.naturalWidth > 0).length`);
const markup = () => (existsSync(markupFile) ? readFileSync(markupFile, 'utf8') : '');
let app_;

async function chord(app, key) {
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
}

/**
 * The formatting page with no dialog open, as a case starts: loaded again only when a case before
 * left it elsewhere (each load compiles the book anew).
 */
async function formatPage(app) {
  const here = await js(app, `return location.pathname.endsWith('/format') && !document.querySelector('[role="dialog"]')`);
  if (!here) {
    await go(app, '/format');
  }
  await app.find('ul[aria-label="Front matter pages"] li.page-entry');
}

/**
 * A page a case works on, added through the back end when no case before made it, then the
 * formatting page showing it.
 */
async function ensurePage(app, title, pageRole, position) {
  if (!page(title)) {
    await app.invoke('add_format_page', { pageRole, title, position });
    await go(app, '/format');
  }
  await formatPage(app);
  await app.findByText('li.page-entry .title', title);
}

/**
 * Waits until the formatting page's compile has drawn the hand of every front page and the row of
 * page `id` stands still: the rows change as the marks come, and a click aimed before may land on
 * a neighbour.
 */
async function listDrawn(app, id) {
  const front = pages().filter((p) => p.position === 'front').length;
  await app.atRest(
    [`${entry(id)} button[aria-label="Edit content"]`],
    `!document.querySelector('.busy[role="status"]') &&
     document.querySelectorAll('ul[aria-label="Front matter pages"] .side').length === ${front}`,
  );
}

async function addPage(app, zone, label) {
  await app.click(`button[aria-label="Add ${zone} matter page"]`);
  await app.find('[role="dialog"][aria-label="Add Page"]');
  await app.clickText('[role="dialog"] button.type', label);
}

async function chooseFile(app, selector, name, png) {
  await js(
    app,
    `const bytes = new Uint8Array(${JSON.stringify([...png])});
     const input = document.querySelector(${JSON.stringify(selector)});
     const dt = new DataTransfer(); dt.items.add(new File([bytes], ${JSON.stringify(name)}, { type: 'image/png' }));
     input.files = dt.files; input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
  );
}

async function selectProfile(app, name) {
  await js(
    app,
    `const s = document.querySelector('[aria-label="Select format profile"]');
     const o = [...s.options].find((x) => x.textContent.trim() === ${JSON.stringify(name)});
     s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
  );
}

describe('matter pages', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    app_ = app;
    await app.newManuscript('Quay');
    await app.click('.prose-editor');
    const typed = 'Gulls argued over the nets while the boats came home. '.repeat(12);
    await app.insertText(typed);
    await app.savedChapterText(q('SELECT id FROM chapters')[0].id, typed.trim());
  });
  after(() => app?.close());

  it('lists the seeded pages around the chapters, each with the hand it falls on', async () => {
    await go(app, '/format');
    await until(async () => (await pageImages(app)) > 0, 60_000);
    assert.deepEqual(await titles('Front matter pages'), ['Title Page', 'Copyright', 'Table of Contents']);
    assert.deepEqual(await titles('Back matter pages'), []);
    assert.match(await js(app, `return document.querySelector('ul[aria-label="Chapters"]').textContent`), /Chapter 1/);
    const sides = await until(async () => {
      const s = await js(app, `return [...document.querySelectorAll('ul[aria-label="Front matter pages"] .side')].map((e) => e.textContent + '|' + e.title)`);
      return s.length === 3 ? s : null;
    });
    assert.deepEqual(sides, [
      '(Right)|Falls on a right-hand page',
      '(Left)|Falls on a left-hand page',
      '(Right)|Falls on a right-hand page',
    ]);
    await shot(app, 'matter-list-light');
  });

  it('adds pages at the end of their zone, renames, cancels a rename and removes', async () => {
    await formatPage(app);
    await addPage(app, 'back', 'Free Form');
    await until(() => page('Free Form'));
    await addPage(app, 'back', 'Image');
    await until(() => page('Image'));
    await addPage(app, 'front', 'Free Form');
    await until(() => pages().filter((p) => p.title === 'Free Form').length === 2);
    const rows = pages().map((p) => [p.position, p.sort_order, p.page_role, p.title]);
    assert.deepEqual(rows, [
      ['back', 0, 'free-form', 'Free Form'],
      ['back', 1, 'map', 'Image'],
      ['front', 0, 'title', 'Title Page'],
      ['front', 1, 'copyright', 'Copyright'],
      ['front', 2, 'toc', 'Table of Contents'],
      ['front', 3, 'free-form', 'Free Form'],
    ]);

    const dedication = pages().find((p) => p.position === 'front' && p.title === 'Free Form');
    await app.click(`${entry(dedication.id)} button[aria-label="Rename"]`);
    await app.find('input[aria-label="Page title"]');
    await app.keys(`Dedication${ENTER}`);
    await until(() => page('Dedication'));

    const back = page('Free Form');
    await app.click(`${entry(back.id)} button[aria-label="Rename"]`);
    await app.find('input[aria-label="Page title"]');
    await app.keys(`Nothing${ESCAPE}`);
    await app.waitFor("return !document.querySelector('input[aria-label=\"Page title\"]')");
    await app.commandsDone();
    assert.equal(q(`SELECT title FROM format_pages WHERE id = ${back.id}`)[0].title, 'Free Form');
    await app.click(`${entry(back.id)} button[aria-label="Rename"]`);
    await app.find('input[aria-label="Page title"]');
    await app.keys(`Afterword${ENTER}`);
    await until(() => page('Afterword'));

    await addPage(app, 'back', 'Table of Contents');
    const extra = await until(() => pages().find((p) => p.position === 'back' && p.page_role === 'toc'));
    await app.click(`${entry(extra.id)} button[aria-label="Remove page"]`);
    await until(() => !pages().some((p) => p.id === extra.id));
    await until(async () => JSON.stringify(await titles('Back matter pages')) === JSON.stringify(['Afterword', 'Image']));
  });

  it('drags a page within its zone and stores the zone’s order', async () => {
    await formatPage(app);
    const toc = page('Table of Contents');
    const title = page('Title Page');
    const zone = (position) => pages().filter((p) => p.position === position);
    const front = zone('front').map((p) => p.title);
    const back = zone('back').map((p) => [p.sort_order, p.title]);
    assert.equal(front[0], 'Title Page');
    // The list as the last compile left it (each page of the zone on its hand), nothing moving.
    await app.atRest(
      [`${entry(toc.id)} .handle`, `${entry(title.id)} .handle`],
      `!document.querySelector('.busy[role="status"]') &&
       document.querySelectorAll('ul[aria-label="Front matter pages"] .side').length === ${front.length}`,
    );
    await app.drag(`${entry(toc.id)} .handle`, `${entry(title.id)} .handle`, { offsetY: -10, steps: 30 });
    // The zone numbered anew from 0 with the page moved first; the other zone untouched. Each row
    // is written by itself, so the whole order is waited for, not its first row.
    const want = JSON.stringify(['Table of Contents', ...front.filter((t) => t !== 'Table of Contents')].map((t, i) => [i, t]));
    await until(() => JSON.stringify(zone('front').map((p) => [p.sort_order, p.title])) === want);
    assert.deepEqual(zone('back').map((p) => [p.sort_order, p.title]), back);
    await until(async () => (await titles('Front matter pages'))[0] === 'Table of Contents');
  });

  it('excludes a page from the selected profile with its pill, and includes it again', async () => {
    await formatPage(app);
    const copyright = page('Copyright');
    const profile = q('SELECT id, name FROM format_profiles ORDER BY sort_order, id')[0];
    const pill = `${entry(copyright.id)} .pill[title$="${profile.name}"]`;
    assert.equal(await js(app, `return document.querySelector('${pill}').title`), `Included in ${profile.name}`);
    await app.click(pill);
    await until(() => q(`SELECT * FROM format_page_exclusions WHERE page_id = ${copyright.id} AND profile_id = ${profile.id}`).length === 1);
    await until(async () => (await js(app, `return document.querySelector('${pill}').title`)) === `Excluded from ${profile.name}`);
    // The next compile leaves the page out, so it falls on no hand.
    await until(async () => (await js(app, `return document.querySelector('${entry(copyright.id)} .side')`)) === null);
    await shot(app, 'matter-excluded-light');
    // The list drawn again by the compile the exclusion started, before the pill is clicked again.
    await app.atRest([pill], `!document.querySelector('.busy[role="status"]')`);
    await app.click(pill);
    await until(() => q(`SELECT * FROM format_page_exclusions WHERE page_id = ${copyright.id}`).length === 0);
  });

  it('writes a rich-text page from its editor, and plain text opens as paragraphs', async () => {
    const copyright = page('Copyright');
    await app.bridge('(t, args) => t.invoke("update_format_page", args)', [
      {
        id: copyright.id,
        pageRole: 'copyright',
        title: 'Copyright',
        content: 'Copyright the author\n\nAll rights kept',
        position: 'front',
        includeIn: 'both',
        verticalAlign: 'top',
        ebookMetadataTag: '',
      },
    ]);
    await go(app, '/format');
    await listDrawn(app, copyright.id);
    await app.click(`${entry(copyright.id)} button[aria-label="Edit content"]`);
    await app.find('[role="dialog"][aria-label="Copyright"] .ProseMirror');
    assert.deepEqual(await js(app, `return [...document.querySelectorAll('.ProseMirror p')].map((p) => p.textContent)`), [
      'Copyright the author',
      'All rights kept',
    ]);
    await app.clickText('[role="dialog"] button', 'Cancel');

    await ensurePage(app, 'Dedication', 'free-form', 'front');
    const dedication = page('Dedication');
    await listDrawn(app, dedication.id);
    await app.click(`${entry(dedication.id)} button[aria-label="Edit content"]`);
    await app.find('[role="dialog"][aria-label="Dedication"] .ProseMirror');
    await app.click('.ProseMirror');
    await app.keys('For the harbour master');
    await chord(app, 'a');
    await js(app, `const s = document.querySelector('select[title="Font size"]'); s.value = '24pt'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await app.click('button[title="Center"]');
    await app.click('button[title="Page: vertically center"]');
    await app.click('button[title="Bold (Ctrl+B)"]');
    // The image goes after the text, not in place of the selected text.
    await app.click('.ProseMirror');
    await app.keys('\uE014\uE010');
    const png = execFileSync('convert', ['-size', '300x200', 'xc:#2d6a5e', 'png:-']);
    await chooseFile(app, '[role="dialog"] input[type=file]', 'anchor.png', png);
    await app.find('.ProseMirror .page-image img');
    await until(() => js(app, `const i = document.querySelector('.ProseMirror .page-image img'); return i.complete && i.naturalWidth === 300`));
    await shot(app, 'matter-rich-editor-light');
    await chord(app, 's');
    await until(() => page('Dedication').content !== '');
    const stored = page('Dedication');
    assert.equal(stored.vertical_align, 'center');
    const doc = JSON.parse(stored.content);
    const [para, image] = doc.content.filter((n) => n.type === 'paragraph' || n.type === 'image').slice(0, 2);
    assert.equal(para.attrs.textAlign, 'center');
    assert.equal(para.content[0].text, 'For the harbour master');
    assert.deepEqual(para.content[0].marks.map((m) => m.type).sort(), ['bold', 'textStyle']);
    assert.equal(para.content[0].marks.find((m) => m.type === 'textStyle').attrs.fontSize, '24pt');
    assert.equal(image.type, 'image');
    assert.equal(image.attrs.alt, 'anchor.png');
    assert.ok(Number.isInteger(image.attrs.imageId));
    await until(() => markup().includes('For the harbour master'), 60_000);
    assert.match(markup(), /#strong\[For the harbour master\]/);
  });

  it('writes the table of contents settings, a blank title stored as "Contents"', async () => {
    await formatPage(app);
    const toc = page('Table of Contents');
    await app.click(`${entry(toc.id)} button[aria-label="Edit content"]`);
    await app.find('[role="dialog"][aria-label="Table of Contents"]');
    assert.equal(await js(app, `return document.querySelector('#toc-title').value`), 'Contents');
    const checked = (group) =>
      js(app, `return [...document.querySelectorAll('[role="radiogroup"][aria-label="${group}"] [aria-checked="true"]')].map((b) => b.textContent.trim())`);
    assert.match((await checked('Leader style')).join(), /^Dots/);
    assert.deepEqual(await checked('Item spacing'), []);
    assert.deepEqual(await checked('Page alignment'), ['Top']);
    assert.match(await js(app, `return document.querySelector('[role="dialog"]').textContent`), /Leave blank to use the profile's body font \(Liberation Serif\)/);
    await app.type('#toc-title', '   ');
    await app.clickText('[aria-label="Leader style"] button', 'Dashes');
    await app.clickText('[aria-label="Item spacing"] button', 'Loose');
    await app.clickText('[aria-label="Page alignment"] button', 'Center');
    await app.find('[aria-label="Page alignment"] [aria-checked="true"]:last-child');
    await shot(app, 'matter-toc-editor-light');
    await app.clickText('[role="dialog"] button', 'Save (Ctrl+S)');
    await until(() => page('Table of Contents').content !== '');
    assert.deepEqual(JSON.parse(page('Table of Contents').content), {
      toc_title: 'Contents',
      leader_style: 'dashes',
      title_font: '',
      item_spacing_em: 1.4,
      vertical_align: 'center',
    });
    await until(() => markup().includes('#set outline.entry(fill: repeat[–])'), 60_000);
  });

  it('checks an image page’s resolution and stores a single page without gutter overlap', async () => {
    await ensurePage(app, 'Image', 'map', 'back');
    const image = page('Image');
    await app.click(`${entry(image.id)} button[aria-label="Edit content"]`);
    await app.find('[role="dialog"][aria-label="Image Page"]');
    const png = execFileSync('convert', ['-size', '1800x2700', 'xc:#8a6d3b', 'png:-']);
    await chooseFile(app, '[role="dialog"] input[type=file]', 'harbour.png', png);
    const status = () => js(app, `return document.querySelector('.check')?.textContent.trim() ?? ''`);
    await until(async () => (await status()) === '1800 x 2700px — good for print at this size');
    await app.clickText('[aria-label="Page layout"] button', 'Double spread');
    await until(async () =>
      (await status()) === 'Image is 1800 x 2700px (150 DPI). For print quality at this trim size, 3600 x 2700px (300 DPI) is recommended.',
    );
    assert.equal(await js(app, `return document.querySelector('#map-gutter').value`), '0.250');
    await shot(app, 'matter-image-editor-light');
    await app.clickText('[aria-label="Page layout"] button', 'Single page');
    await app.clickText('[aria-label="Sizing"] button', 'Fit height');
    await chord(app, 's');
    await until(() => page('Image').content !== '');
    const stored = JSON.parse(page('Image').content);
    assert.deepEqual({ ...stored, image_id: typeof stored.image_id }, {
      spread: false,
      image_id: 'number',
      sizing: 'fit-height',
      gutter_overlap_in: 0,
    });
    await until(() => /#image\("[^"]+", width: auto, height: 100%\)/.test(markup()), 60_000);
  });

  it('tags pages on an e-book profile, moving a page from one tag to another', async () => {
    await formatPage(app);
    await selectProfile(app, 'Ebook');
    await app.find('[aria-label="Ebook tags"]');
    const copyright = page('Copyright');
    await app.clickText('[aria-label="Ebook tags"] button.name', 'Copyright');
    await app.findByText('.armed-line', 'Click a page to tag it as Copyright · Esc to cancel');
    await app.click(`${entry(copyright.id)} button.jump`);
    await until(() => page('Copyright').ebook_metadata_tag === 'copyright');
    await app.findByText(`${entry(copyright.id)} .tag-badge`, 'Copyright');
    await app.clickText('[aria-label="Ebook tags"] button.name', 'Dedication');
    await app.click(`${entry(copyright.id)} button.jump`);
    await until(() => page('Copyright').ebook_metadata_tag === 'dedication');
    const used = () => js(app, `return [...document.querySelectorAll('[aria-label="Ebook tags"] .tag-pill.used .name')].map((b) => b.textContent.trim())`);
    await until(async () => JSON.stringify(await used()) === JSON.stringify(['Dedication']));
    assert.equal(await js(app, `return document.querySelector('${entry(copyright.id)} .side')`), null);
    await shot(app, 'matter-ebook-tags-light');
    await app.click('[aria-label="Clear Dedication"]');
    await until(() => page('Copyright').ebook_metadata_tag === '');
  });

  it('looks right in dark', async () => {
    await ensurePage(app, 'Dedication', 'free-form', 'front');
    await ensurePage(app, 'Image', 'map', 'back');
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), themeOverrides: DARK }));
    await go(app, '/format');
    await app.find('[aria-label="Ebook tags"]');
    await app.clickText('[aria-label="Ebook tags"] button.name', 'Epigraph');
    await app.findByText('.armed-line', 'Epigraph');
    await shot(app, 'matter-ebook-tags-dark');
    await app.keys(ESCAPE);
    await selectProfile(app, q('SELECT name FROM format_profiles ORDER BY sort_order, id')[0].name);
    await until(async () => (await pageImages(app)) > 0, 60_000);
    await shot(app, 'matter-list-dark');
    const open = async (title, dialog, name) => {
      await app.click(`${entry(page(title).id)} button[aria-label="Edit content"]`);
      await app.find(`[role="dialog"][aria-label="${dialog}"]`);
      await shot(app, name);
      await app.clickText('[role="dialog"] button', 'Cancel');
    };
    await open('Dedication', 'Dedication', 'matter-rich-editor-dark');
    await open('Table of Contents', 'Table of Contents', 'matter-toc-editor-dark');
    await open('Image', 'Image Page', 'matter-image-editor-dark');
    await app.click('button[aria-label="Add back matter page"]');
    await app.find('[role="dialog"][aria-label="Add Page"]');
    await shot(app, 'matter-add-dark');
    await app.keys(ESCAPE);
    const s = JSON.parse(readFileSync(settingsFile, 'utf8'));
    delete s.themeOverrides;
    writeFileSync(settingsFile, JSON.stringify(s));
  });
});
