// The chapter outline page in the real executable (English digit grouping): the totals of words
// and targets, the mentions of each chapter, and every edit the page makes, each read back from
// the project file: status, synopsis, target, order, title (numbering flags kept), custom statuses
// and the orphan a removed one leaves, and a synopsis typed just before leaving the page.
// Screenshots in the light and the dark theme land in TLW_E2E_SHOTS when it is set.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chapterBytes } from '../fixtures/ydoc/chapter-bytes.mjs';
import { ENTER, projectHome, shotsDir as shots, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const { home, q, write, writeSettings } = projectHome('harbour.tlw');

const paragraph = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const words = (n, word = 'rain') => Array(n).fill(word).join(' ');

describe('the chapter outline page', { skip }, () => {
  let app;
  let chapters = [];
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
  const card = (id) => `.outline-card[data-chapter-id="${id}"]`;
  const text = (selector) => app.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent.replace(/\\s+/g, ' ').trim() ?? null;`);
  const chapterRow = (id) => q(`SELECT * FROM chapters WHERE id = ${id}`)[0];
  const openOutline = async () => {
    await go('/outline');
    await app.waitFor(`return document.querySelectorAll('.outline-card').length === ${chapters.length}`);
  };

  before(async () => {
    writeSettings();
    app = await startApp({ env: { ...home.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8' } });
    await app.setSize(1400, 950);
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Harbour${ENTER}`);
    await app.find('.chapters-sidebar');
    const first = q('SELECT id FROM chapters')[0].id;
    const second = await call('add_chapter', { title: 'The Harbour' });
    const third = await call('add_chapter', { title: 'The Inn' });
    chapters = [first, second, third];
    const planted = [
      [first, [paragraph(words(1500))]],
      [second, [paragraph(`Anna met Bob at the harbour. Bob waved. ${words(292)}`)]],
    ];
    for (const [id, content] of planted) {
      await call('update_chapter_content', { id, content: chapterBytes(content) });
    }
    for (const [name, entityType, color] of [
      ['Anna', 'character', '#b5473a'],
      ['Bob', 'character', '#3a6fb5'],
      ['Harbour', 'place', '#2d6a5e'],
    ]) {
      await call('create_entity', { name, entityType, description: '', color });
    }
    write(
      `UPDATE chapters SET word_count_target = 1000 WHERE id = ${first};
       UPDATE chapters SET word_count_target = 0, exclude_from_numbering = 1, subtitle = 'Arrival' WHERE id = ${second};
       UPDATE chapters SET status = 'Revised' WHERE id = ${third};`,
    );
  });
  after(() => app?.close());

  it('shows the totals, each chapter’s progress and its mentions by type', async () => {
    await openOutline();
    const [a, b] = chapters;
    assert.match(await text('.totals'), /^Total words 1,800 of 1,000 100%$/);
    assert.equal(await text(`${card(a)} .words`), '1,500 / 1,000');
    assert.equal(await text(`${card(b)} .words`), '300 / -');
    assert.equal(await app.execute(`return document.querySelector('${card(a)} .bar .fill').style.width`), '100%');
    assert.equal(await app.execute(`return document.querySelector('${card(b)} .bar')`), null);
    const rows = await app.execute(
      `return [...document.querySelectorAll('${card(b)} .mention-row')].map((r) => r.textContent.replace(/\\s+/g, ' ').trim());`,
    );
    assert.deepEqual(rows, ['Characters Bob 2 Anna 1', 'Places Harbour 1']);
    assert.deepEqual(await app.execute(`return [...document.querySelectorAll('${card(a)} .mention-row')].length`), 0);
    await shot('outline-light');
  });

  it('stores a chosen status, a synopsis and a target', async () => {
    const [a, , c] = chapters;
    await app.click(`${card(a)} .status-pill`);
    await app.clickText(`${card(a)} .outline-status-menu button`, 'Draft');
    await app.type(`${card(a)} textarea`, 'The storm arrives.', { append: true });
    await app.type(`${card(c)} .right input`, '2500', { append: true });
    await until(() => {
      const r = chapterRow(a);
      return r.status === 'Draft' && r.synopsis === 'The storm arrives.';
    });
    await until(() => chapterRow(c).word_count_target === 2500);
    assert.equal(chapterRow(c).status, 'Revised');
  });

  it('moves a chapter down and stores the order', async () => {
    const [a, b, c] = chapters;
    assert.equal(await app.execute(`return document.querySelector('${card(a)} button[title="Move up"]').disabled`), true);
    assert.equal(await app.execute(`return document.querySelector('${card(c)} button[title="Move down"]').disabled`), true);
    await app.click(`${card(a)} button[title="Move down"]`);
    await until(() => q('SELECT id FROM chapters ORDER BY sort_order').map((r) => r.id).join() === [b, a, c].join());
    chapters = [b, a, c];
    assert.equal(await text(`${card(a)} .position`), '2');
  });

  it('renames a chapter excluded from numbering and keeps it excluded', async () => {
    const b = chapters[0];
    await app.click(`${card(b)} .title`);
    await app.type(`${card(b)} .title-input`, ' Landing', { append: true });
    await app.keys(ENTER);
    await until(() => chapterRow(b).title === 'The Harbour Landing');
    const r = chapterRow(b);
    assert.equal(r.exclude_from_numbering, 1);
    assert.equal(r.subtitle, 'Arrival');
  });

  it('adds a custom status, and a removed one leaves orphan pills', async () => {
    const [b, a] = chapters;
    await app.clickText('.status-manager button', 'Add custom status');
    await app.type('.status-manager input[type="text"]', 'draft');
    await app.clickText('.status-manager button', 'Add');
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'custom_chapter_statuses'`)[0]?.value === 'draft#6b46c1');
    for (const id of [a, b]) {
      await app.click(`${card(id)} .status-pill`);
      await app.clickText(`${card(id)} .outline-status-menu button`, 'draft');
    }
    await until(() => chapterRow(a).status === 'draft' && chapterRow(b).status === 'draft');
    await app.click('.status-manager button[title="Remove"]');
    await until(() => q(`SELECT value FROM project_settings WHERE key = 'custom_chapter_statuses'`)[0]?.value === '');
    assert.equal(await text(`${card(a)} .status-pill`), 'draft');
    await app.click(`${card(a)} .status-pill`);
    const orphan = await app.execute(`return document.querySelector('${card(a)} .outline-status-menu .orphan')?.textContent.trim() ?? null`);
    assert.equal(orphan, 'draft');
    await shot('outline-orphan-menu');
    await app.click(`${card(a)} .status-pill`);
    assert.equal(chapterRow(a).status, 'draft');
  });

  it('stores a synopsis typed just before leaving the page', async () => {
    const c = chapters[2];
    await app.type(`${card(c)} textarea`, 'They reach the inn.', { append: true });
    // Through the frame's own link, as the author leaves: the page's timers outlive it.
    await app.clickText('a, button', 'Time Flow');
    await until(() => chapterRow(c).synopsis === 'They reach the inn.');
  });

  it('looks right in the dark theme', async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await openOutline();
    await app.click(`${card(chapters[0])} .mention`);
    await app.waitFor("return document.querySelectorAll('.mention.dimmed').length === 2 && document.querySelectorAll('.mention.focused').length === 1");
    await shot('outline-dark');
  });
});
