// The manuscript export in the real executable: each writer through the scripted save dialog, the
// files read back by pandoc, LibreOffice and xmllint, the PDF hand-off's dialog, and a refused write.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { freshHome, shotsDir as shots, skipWithoutFrontend as skip, startApp } from './driver.mjs';
import { chapterBytes } from '../fixtures/ydoc/chapter-bytes.mjs';

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const out = join(home.env.HOME, 'Exports');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');

const text = (t, marks = []) => ({ type: 'text', text: t, marks });
const p = (...content) => ({ type: 'paragraph', content });
const change = (type) => ({ type, attrs: { changeId: 'c1', authorId: 'a', authorName: 'Ann', authorColor: '#aa3344' } });

const CHAPTERS = [
  {
    title: 'Harbour & Tide',
    content: [
      { type: 'heading', attrs: { level: 2 }, content: [text('Morning')] },
      p(text('The gulls '), text('argued', [{ type: 'bold' }, { type: 'italic' }]), text(' over nets.')),
      { type: 'horizontalRule' },
      p(text('Fish &amp; chips for supper.')),
    ],
  },
  {
    title: 'Pending',
    content: [p(text('Mara walked '), text('quickly ', [change('insertion')]), text('home alone', [change('deletion')]), text('.'))],
  },
];

function run(cmd, args) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', env: { ...process.env, HOME: home.env.HOME } });
  assert.equal(r.status, 0, `${cmd}: ${r.stderr}`);
  return r.stdout;
}

describe('manuscript export', { skip }, () => {
  let app;

  const toast = (type) => app.waitFor(`return [...document.querySelectorAll('.toast-${type}')].map((t) => t.textContent.trim()).join('|')`);

  async function exportAs(label, path) {
    await app.execute("document.querySelectorAll('.toast-item').forEach((t) => t.remove()); return true;");
    await app.bridge('(t, path) => t.invoke("test_dialog_script", { answers: [{ path }] })', [path]);
    await app.click('button[title="Export manuscript"]');
    await app.clickText('.export-menu button', label);
  }

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(out, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
    await app.newManuscript('Book');
    // Away from the editor, so no open chapter is saved over the planted ones.
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/book.tlw/kanban' });
    await app.find('button[title="Export manuscript"]');
    const [first] = (await app.bridge('(t) => t.invoke("get_chapters_meta")')).ok;
    await app.bridge('(t, id, title) => t.invoke("rename_chapter", { id, title })', [first.id, CHAPTERS[0].title]);
    const second = (await app.bridge('(t, title) => t.invoke("add_chapter", { title })', [CHAPTERS[1].title])).ok;
    for (const [id, c] of [[first.id, CHAPTERS[0]], [second, CHAPTERS[1]]]) {
      const r = await app.bridge('(t, id, content) => t.invoke("update_chapter_content", { id, content })', [id, chapterBytes(c.content)]);
      assert.ok(!r.err, r.err);
    }
  });
  after(() => app?.close());

  it('writes a Word document that pandoc and LibreOffice read with every chapter', async () => {
    const file = join(out, 'book.docx');
    await exportAs('Word (.docx)', file);
    assert.equal(await toast('success'), 'Exported to book.docx');
    const plain = run('pandoc', ['-t', 'plain', '--wrap=none', file]);
    for (const piece of ['Harbour & Tide', 'Morning', 'The gulls argued over nets.', '* * *', 'Fish &amp; chips', 'Pending', 'Mara walked home alone.']) {
      assert.ok(plain.includes(piece), `${piece} in ${plain}`);
    }
    assert.ok(!plain.includes('quickly'));
    run('soffice', ['--headless', '--convert-to', 'txt:Text', '--outdir', out, file]);
    const office = readFileSync(join(out, 'book.txt'), 'utf8');
    for (const piece of ['Harbour & Tide', 'The gulls argued over nets.', 'Mara walked home alone.']) {
      assert.ok(office.includes(piece), `${piece} in ${office}`);
    }
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.click('button[title="Export manuscript"]');
      await app.screenshot(join(shots, 'export-menu.png'));
      await app.click('button[title="Export manuscript"]');
    }
  });

  it('writes an HTML file that xmllint accepts and a text file with underlined titles', async () => {
    const html = join(out, 'book.html');
    await exportAs('HTML (.html)', html);
    assert.equal(await toast('success'), 'Exported to book.html');
    run('xmllint', ['--html', '--noout', html]);
    const page = readFileSync(html, 'utf8');
    assert.ok(page.includes('<h1>Harbour &amp; Tide</h1>'));
    assert.ok(page.includes('<p>Mara walked home alone.</p>'));

    const txt = join(out, 'words.txt');
    await exportAs('Plain Text (.txt)', txt);
    assert.equal(await toast('success'), 'Exported to words.txt');
    assert.equal(
      readFileSync(txt, 'utf8'),
      'Harbour & Tide\n==============\n\nMorning\n\nThe gulls argued over nets.\n\n* * *\nFish &amp; chips for supper.\n\n\n' +
        'Pending\n=======\n\nMara walked home alone.\n\n\n',
    );
  });

  it('hands the book PDF to the back end under its own dialog title', async () => {
    const file = join(out, 'book.pdf');
    await exportAs('PDF — Book (5"×8")', file);
    assert.equal(await toast('success'), 'Exported to book.pdf');
    assert.match(run('pdftotext', [file, '-']), /Mara walked home alone\./);
    const requests = (await app.bridge('(t) => t.invoke("test_dialog_requests")')).ok;
    assert.deepEqual(requests.at(-1), {
      dialog: 'save',
      title: 'Export as PDF (Book 5×8)',
      filters: [{ name: 'PDF Document', extensions: ['pdf'] }],
    });
  });

  it('offers the formats in the compact menu', async () => {
    const rect = await app.call('GET', '/window/rect');
    await app.setSize(700, 800);
    await app.click('button[aria-label="Menu"]');
    await app.clickText('.stacked button', 'Export');
    const labels = await app.execute("return [...document.querySelectorAll('.stacked .sub-item')].map((b) => b.textContent.trim())");
    assert.deepEqual(labels, ['Word (.docx)', 'PDF — A4', 'PDF — Book (5"×8")', 'HTML (.html)', 'Plain Text (.txt)']);
    await app.bridge('(t, path) => t.invoke("test_dialog_script", { answers: [{ path }] })', [join(out, 'compact.txt')]);
    await app.execute("document.querySelectorAll('.toast-item').forEach((t) => t.remove()); return true;");
    await app.clickText('.stacked .sub-item', 'Plain Text (.txt)');
    assert.equal(await toast('success'), 'Exported to compact.txt');
    assert.equal(await app.execute("return document.querySelector('.stacked')"), null);
    await app.setSize(rect.width, rect.height);
    await app.find('button[title="Export manuscript"]');
  });

  it('renders the print page in the book format with the title escaped', async () => {
    const main = (await app.windowHandles())[0];
    const title = encodeURIComponent('<b>Book</b> & Co');
    const opened = await app.bridge('(t, url) => t.openWindow("print-" + Date.now(), { url, title: "Print" })', [
      `/print?format=book&title=${title}`,
    ]);
    assert.ok(!opened.err, opened.err);
    let handles = [];
    while (handles.length < 2) {
      handles = await app.windowHandles();
    }
    await app.switchTo(handles.find((h) => h !== main));
    assert.equal(await app.waitFor("return document.querySelector('.title-page h1')?.textContent"), '<b>Book</b> & Co');
    assert.deepEqual(
      await app.execute("return [...document.querySelectorAll('.chapter-title')].map((h) => h.textContent)"),
      ['Harbour & Tide', 'Pending'],
    );
    assert.equal(await app.execute("return document.querySelectorAll('.chapter-body p')[2].textContent"), 'Mara walked home alone.');
    assert.equal(await app.execute("return getComputedStyle(document.querySelector('.chapter-title')).textTransform"), 'uppercase');
    assert.equal(await app.execute("return document.querySelector('.print-box button').textContent.trim()"), 'Save as PDF / Print');
    if (shots) {
      await app.screenshot(join(shots, 'print-book.png'));
    }
    await app.switchTo(main);
  });

  it('reports a refused write as a failed export', async () => {
    await exportAs('Plain Text (.txt)', '/proc/refused.txt');
    assert.match(await toast('error'), /^Export failed: ./);
    if (shots) {
      await app.screenshot(join(shots, 'export-error.png'));
    }
  });
});
