// The formatting page and the book settings page in the real executable: the page opens on the
// first profile with its pages as images; profiles are renamed, copied and pasted (also into
// another project), created blank and by duplication, and deleted (never the last); a settings
// change shows under a new "?v="; "Export PDF" writes a file of the preview's page count; each
// profile's scroll offset comes back when the page is opened again; pages far from the view are
// let go as blank frames of the same size and drawn again on the way back. Book settings save per field, the cover
// is uploaded and removed, and a renamed title reaches the frame. Screenshots in light and dark.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME as DARK, ENTER, projectHome, skipWithoutFrontend as skip, sqlite, startApp, until } from './driver.mjs';
import { chapterBytes } from '../fixtures/ydoc/chapter-bytes.mjs';

const { home, folder, settingsFile, q, writeSettings } = projectHome('harbour.tlw');
const base = 'tlw-app://localhost/project/harbour.tlw';

const shot = (app, name) => app.shot(name);

const go = (app, path) => app.call('POST', '/url', { url: `${base}${path}` });
const js = (app, body) => app.execute(body);
const selected = (app) =>
  js(app, `const s = document.querySelector('[aria-label="Select format profile"]'); return s ? s.selectedOptions[0]?.textContent.trim() : null;`);
const pageImages = (app) =>
  js(app, `return [...document.querySelectorAll('.frame img')].filter((i) => i.complete && i.naturalWidth > 0).map((i) => i.getAttribute('src'))`);
const version = (src) => Number(/\?v=(\d+)/.exec(src ?? "")?.[1] ?? -1);
const toastText = (app) => js(app, `return [...document.querySelectorAll('.toast-item, [role="status"], .toast')].map((t) => t.textContent.trim()).join(' | ')`);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

async function selectProfile(app, name) {
  await js(
    app,
    `const s = document.querySelector('[aria-label="Select format profile"]');
     const o = [...s.options].find((x) => x.textContent.trim() === ${JSON.stringify(name)});
     s.value = o.value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
  );
}

describe('formatting page', { skip }, () => {
  let app;

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour');
    await app.click('.prose-editor');
    const typed = 'The tide came in over the harbour wall and nobody watched it go. '.repeat(20);
    await app.insertText(typed);
    await app.savedChapterText(q('SELECT id FROM chapters')[0].id, typed.trim());
  });
  after(() => app?.close());

  it('opens on the first profile with its pages as images', async () => {
    await go(app, '/format');
    // The first compile also starts the typesetting engine.
    await until(async () => (await pageImages(app)).length > 0, 60_000);
    const first = q('SELECT name FROM format_profiles ORDER BY sort_order, id')[0].name;
    assert.equal(await selected(app), first);
    const srcs = await pageImages(app);
    assert.match(srcs[0], /^tlw:\/\/localhost\/preview\/page\/0\.svg\?v=\d+$/);
    assert.match(await js(app, "return document.querySelector('.timing-bar').textContent"), /\d+ms.*db:\d+.*compile:\d+.*\d+ pages/s);
    await shot(app, 'format-preview-light');
  });

  it('renames, creates blank and duplicated profiles, and deletes but never the last', async () => {
    await app.click('button[aria-label="Rename"]');
    await app.find('input[aria-label="Profile name"]');
    await app.keys(`Harbour Trade${ENTER}`);
    await until(async () => (await selected(app)) === 'Harbour Trade');

    await app.click('button[aria-label="New profile"]');
    await app.type('#np-name', 'Pocket Ebook');
    await app.clickText('[role="radio"]', 'Ebook');
    await shot(app, 'format-new-profile-light');
    await app.clickText('.modal-box button', 'Create');
    await until(async () => (await selected(app)) === 'Pocket Ebook');
    assert.deepEqual(q("SELECT target_type, trim_width_in, trim_height_in FROM format_profiles WHERE name = 'Pocket Ebook'"), [
      { target_type: 'ebook', trim_width_in: 6, trim_height_in: 9 },
    ]);

    await app.click('button[aria-label="New profile"]');
    await app.type('#np-name', 'Trade Copy');
    await js(app, `const s = document.querySelector('#np-source'); s.value = [...s.options].find((o) => o.textContent === 'Harbour Trade').value; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    assert.equal(await js(app, "return !!document.querySelector('[role=radiogroup]')"), false);
    await app.clickText('.modal-box button', 'Create');
    await until(async () => (await selected(app)) === 'Trade Copy');
    await until(async () => (await pageImages(app)).length > 0);

    // Delete the two new ones; the selection moves to another profile each time.
    for (const name of ['Trade Copy', 'Pocket Ebook']) {
      await selectProfile(app, name);
      await app.click('button[aria-label="Delete profile"]');
      await shot(app, 'format-delete-confirm-light');
      await app.clickText('.confirm button', 'Yes');
      await until(() => q(`SELECT count(*) AS n FROM format_profiles WHERE name = '${name}'`)[0].n === 0);
      await until(async () => (await selected(app)) !== name);
    }
    for (const { id } of q('SELECT id FROM format_profiles').slice(1)) {
      await invoke(app, 'delete_format_profile', { id });
    }
    await go(app, '/format');
    await until(async () => (await pageImages(app)).length > 0);
    assert.equal(await js(app, `return document.querySelector('button[aria-label="Delete profile"]').disabled`), true);
    assert.equal(await js(app, `return document.querySelector('button[aria-label="Delete profile"]').title`), 'Cannot delete the only profile');
  });

  it('copies into settings.json and pastes onto another profile', async () => {
    await app.click('button[aria-label="Copy settings"]');
    await until(() => JSON.parse(readFileSync(settingsFile, 'utf8')).formatClipboard);
    const copied = JSON.parse(readFileSync(settingsFile, 'utf8')).formatClipboard;
    assert.equal(await js(app, `return document.querySelector('button[aria-label="Paste settings"]').disabled`), true);
    // Another project's profile with the same id would also refuse; here a new profile takes the paste.
    await app.click('button[aria-label="New profile"]');
    await app.type('#np-name', `Second${ENTER}`);
    await until(async () => (await selected(app)) === 'Second');
    const second = q("SELECT id FROM format_profiles WHERE name = 'Second'")[0].id;
    await invoke(app, 'update_profile_category', { profileId: second, category: 'paragraph_json', json: '{"indent":false}' });
    assert.match(await js(app, `return document.querySelector('button[aria-label="Paste settings"]').title`), new RegExp(`^Paste settings from "${copied.name}"`));
    await app.click('button[aria-label="Paste settings"]');
    await until(() => q("SELECT paragraph_json FROM format_profiles WHERE name = 'Second'")[0].paragraph_json === copied.paragraph_json);
  });

  it('shows a settings change under a new ?v=', async () => {
    await until(async () => (await pageImages(app)).length > 0);
    const before = version((await pageImages(app))[0]);
    const id = q("SELECT id FROM format_profiles WHERE name = 'Second'")[0].id;
    const answer = await app.bridge('(t, id) => t.invoke("update_format_profile", { id, name: "Second", targetType: "print", trimWidthIn: 5, trimHeightIn: 8, marginTopIn: 0.7, marginBottomIn: 0.7, marginOutsideIn: 0.6, marginInsideIn: 0.8, fontBody: "Libre Baskerville", fontSizePt: 11, lineSpacing: 1.3 })', [id]);
    assert.ok(!answer.err, answer.err);
    // Until the editors land (they reload the profiles and refresh after each write), the page
    // is opened again to pick up the change.
    await go(app, '');
    await app.find('.prose-editor');
    await go(app, '/format');
    await until(async () => {
      const srcs = await pageImages(app);
      return srcs.length > 0 && version(srcs[0]) > before;
    });
    assert.equal(await js(app, "return document.querySelector('#preview-page-0').parentElement.style.width"), '360px');
  });

  it('exports a PDF of the preview page count', async () => {
    const pages = await js(app, "return document.querySelectorAll('[data-page-index]').length");
    const out = join(home.root, 'second.pdf');
    await app.bridge('(t, path) => t.invoke("test_dialog_script", { answers: [{ path }] })', [out]);
    await app.clickText('[data-tab-id]', 'Export');
    await shot(app, 'format-export-light');
    await app.clickText('button', 'Export PDF');
    // Whole once pdfinfo reads it.
    const info = await until(() => {
      try {
        return existsSync(out) && execFileSync('pdfinfo', [out], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
      } catch {
        return null;
      }
    }, 60_000);
    assert.equal(Number(/Pages:\s+(\d+)/.exec(info)[1]), pages);
  });

  it('brings back each profile\'s scroll offset when the page is opened again', async () => {
    const scrollTop = () => js(app, "return Math.round(document.querySelector('.preview-area').scrollTop)");
    const scrollTo = (y) => js(app, `const a = document.querySelector('.preview-area'); a.scrollTop = ${y}; return Math.round(a.scrollTop);`);
    const stored = (id) => q(`SELECT value FROM project_settings WHERE key = 'format_scroll_${id}'`)[0]?.value;
    const newest = async () => Math.max(-1, ...(await pageImages(app)).map(version));
    // Settled: no compile running and pages shown from a compile newer than `shown`.
    // The page puts the offset back two animation frames after a compile; three frames later it has.
    const settled = async (shown) => {
      await until(async () => (await js(app, "return !document.querySelector('.preview-area .busy, .preview-area .state')")) && (await newest()) > shown, 60_000);
      await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));');
    };
    const [first, second] = q('SELECT id, name FROM format_profiles ORDER BY sort_order, id');
    const offsets = new Map();
    for (const [p, y] of [
      [first, 250],
      [second, 600],
    ]) {
      const shown = await newest();
      await selectProfile(app, p.name);
      await settled(shown);
      const at = await scrollTo(y);
      assert.ok(at > 100, `the preview scrolls (${at})`);
      await until(() => stored(p.id) === String(at));
      offsets.set(p.id, at);
    }
    assert.notEqual(offsets.get(first.id), offsets.get(second.id));

    // Left and opened again, the page comes back on the last profile at its own offset.
    const left = await newest();
    await go(app, '');
    await app.find('.prose-editor');
    await go(app, '/format');
    await settled(left);
    await until(async () => (await scrollTop()) === offsets.get(second.id));
    assert.equal(await selected(app), second.name);

    // From the top, choosing the other profile takes that profile's stored offset.
    await scrollTo(0);
    await until(() => stored(second.id) === '0');
    const before = await newest();
    await selectProfile(app, first.name);
    await settled(before);
    await until(async () => (await scrollTop()) === offsets.get(first.id));
  });

  it('lets pages far from the view go and draws them again on the way back', async () => {
    // A chapter long enough for some forty pages.
    const words = 'the harbour wall held against the grey water while lanterns swung above the quay'.split(' ');
    const paragraph = (k) => ({ type: 'paragraph', content: [{ type: 'text', text: Array.from({ length: 60 }, (_, i) => words[(i * 7 + k) % words.length]).join(' ') + '.' }] });
    const id = await invoke(app, 'add_chapter', { title: 'Long Quay' });
    await invoke(app, 'update_chapter_content', { id, content: chapterBytes(Array.from({ length: 200 }, (_, k) => paragraph(k))) });
    await go(app, '');
    await app.find('.prose-editor');
    await go(app, '/format');
    await until(async () => (await js(app, "return !document.querySelector('.preview-area .busy, .preview-area .state') && document.querySelectorAll('[data-page-index]').length")) > 30, 60_000);
    const pages = await js(app, "return document.querySelectorAll('[data-page-index]').length");
    const drawn = (i) => js(app, `const img = document.querySelector('#preview-page-${i} img'); return !!img && img.complete && img.naturalWidth > 0;`);
    const held = (i) => js(app, `return !!document.querySelector('#preview-page-${i} img')`);
    const area = (body) => js(app, `const a = document.querySelector('.preview-area'); ${body}`);

    await area('a.scrollTop = 0; return true;');
    await until(() => drawn(0), 30_000);
    const height = await area('return a.scrollHeight;');
    const frame = await js(app, "return document.querySelector('#preview-page-0').getBoundingClientRect().height");

    // At the end the first page is a blank frame of its old size, and the length does not change.
    await area('a.scrollTop = a.scrollHeight; return true;');
    await until(() => drawn(pages - 1), 30_000);
    await until(async () => !(await held(0)));
    assert.equal(await js(app, "return document.querySelector('#preview-page-0').getBoundingClientRect().height"), frame);
    assert.equal(await area('return a.scrollHeight;'), height);
    const kept = await js(app, "return document.querySelectorAll('.frame img').length");
    assert.ok(kept < pages / 2, `${kept} of ${pages} page images kept at the end`);
    await shot(app, 'format-preview-end-light');

    // Back at the top the first page is drawn again and the last one let go.
    await area('a.scrollTop = 0; return true;');
    await until(() => drawn(0), 30_000);
    await until(async () => !(await held(pages - 1)));
    assert.equal(await area('return a.scrollHeight;'), height);
  });

  it('pastes settings copied in one project into another project', async () => {
    // A recognisable paragraph setting on the first profile, copied here.
    const first = q('SELECT id, name FROM format_profiles ORDER BY sort_order, id')[0];
    const paragraph = '{"paragraph_style":"spaced","indent_em":2.5}';
    await invoke(app, 'update_profile_category', { profileId: first.id, category: 'paragraph_json', json: paragraph });
    await go(app, '');
    await app.find('.prose-editor');
    await go(app, '/format');
    await until(async () => (await pageImages(app)).length > 0);
    await selectProfile(app, first.name);
    await app.click('button[aria-label="Copy settings"]');
    await until(() => JSON.parse(readFileSync(settingsFile, 'utf8')).formatClipboard?.paragraph_json === paragraph);

    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Quay${ENTER}`);
    await app.find('.prose-editor');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/quay.tlw/format' });
    await until(async () => (await pageImages(app)).length > 0);
    const quay = join(folder, 'quay.tlw');
    const rows = sqlite(quay, 'SELECT id, name, trim_width_in, paragraph_json FROM format_profiles ORDER BY sort_order, id');

    // The other project's profile with the copied record's id refuses the paste.
    const sameId = rows.find((r) => r.id === first.id);
    assert.ok(sameId, 'a fresh project seeds profiles with the same ids');
    await selectProfile(app, sameId.name);
    await until(() => js(app, `return document.querySelector('button[aria-label="Paste settings"]').disabled`));

    const target = rows.find((r) => r.id !== first.id && r.paragraph_json !== paragraph);
    await selectProfile(app, target.name);
    await until(async () => !(await js(app, `return document.querySelector('button[aria-label="Paste settings"]').disabled`)));
    assert.equal(await js(app, `return document.querySelector('button[aria-label="Paste settings"]').title`), `Paste settings from "${first.name}" (target/size unchanged)`);
    await until(async () => (await pageImages(app)).length > 1);
    const shown = version((await pageImages(app))[0]);
    await app.click('button[aria-label="Paste settings"]');
    await until(() => sqlite(quay, `SELECT paragraph_json FROM format_profiles WHERE id = ${target.id}`)[0].paragraph_json === paragraph);
    assert.deepEqual(sqlite(quay, `SELECT name, trim_width_in FROM format_profiles WHERE id = ${target.id}`), [{ name: target.name, trim_width_in: target.trim_width_in }]);
    assert.match(await toastText(app), new RegExp(`Pasted settings into "${target.name}"`));
    await until(async () => (await pageImages(app)).filter((src) => version(src) > shown).length > 1, 60_000);
    await shot(app, 'format-paste-other-project-light');
  });

  it('looks right in dark', async () => {
    writeFileSync(settingsFile, JSON.stringify({ ...JSON.parse(readFileSync(settingsFile, 'utf8')), themeOverrides: DARK }));
    await go(app, '/format');
    await until(async () => (await pageImages(app)).length > 0);
    await shot(app, 'format-preview-dark');
    await app.clickText('[data-tab-id]', 'Customise');
    await shot(app, 'format-customise-dark');
    const s = JSON.parse(readFileSync(settingsFile, 'utf8'));
    delete s.themeOverrides;
    writeFileSync(settingsFile, JSON.stringify(s));
  });
});

describe('book settings page', { skip }, () => {
  let app;

  before(async () => {
    app = await startApp({ env: home.env });
    await go(app, '/book-settings');
    await app.find('#bs-author_name');
  });
  after(() => app?.close());

  it('saves each field after typing and renames the book in the frame', async () => {
    await app.type('#bs-author_name', 'Ann Lee');
    await app.type('#bs-publisher', 'Quay Press');
    await until(() => q("SELECT value FROM project_settings WHERE key LIKE '%author_name'")[0]?.value === 'Ann Lee');
    await until(() => q("SELECT value FROM project_settings WHERE key LIKE '%publisher'")[0]?.value === 'Quay Press');
    await js(app, `const s = document.querySelector('#bs-language'); s.value = 'en-GB'; s.dispatchEvent(new Event('change', { bubbles: true })); return true;`);
    await until(() => q("SELECT value FROM project_settings WHERE key LIKE '%language'")[0]?.value === 'en-GB');
    await app.type('#bs-book_title', 'Harbour Lights');
    await until(() => q('SELECT title FROM books')[0].title === 'Harbour Lights');
    await until(() => js(app, "return document.body.textContent.includes('Harbour Lights') && [...document.querySelectorAll('nav, header, aside, .frame-sidebar, .book-switcher')].some((e) => e.textContent.includes('Harbour Lights'))"));
    await shot(app, 'book-settings-light');
  });

  it('uploads and removes the cover', async () => {
    const png = execFileSync('convert', ['-size', '40x60', 'xc:#2d6a5e', 'png:-']);
    await js(
      app,
      `const bytes = new Uint8Array(${JSON.stringify([...png])});
       const input = document.querySelector('input[type=file]');
       const dt = new DataTransfer(); dt.items.add(new File([bytes], 'cover.png', { type: 'image/png' }));
       input.files = dt.files; input.dispatchEvent(new Event('change', { bubbles: true })); return true;`,
    );
    await app.find('img[alt="Book cover"]');
    await app.findByText('button', 'Replace…');
    await shot(app, 'book-settings-cover-light');
    await app.clickText('button', 'Remove');
    await app.findByText('.none', 'No cover');
  });

  it('writes a field typed just before another page is opened', async () => {
    await app.type('#bs-isbn', '9780141439518');
    await app.click('nav[aria-label="Sections"] a[href$="/format"]');
    await until(() => q("SELECT value FROM project_settings WHERE key LIKE '%isbn'")[0]?.value === '9780141439518');
  });
});
