// The editor's analysis panel in the real executable: Word Frequency scanned and compared with a
// library book, a jump from an occurrence into the editor, Dialogue Detection marking exactly the
// ranges the back end finds (also after an emoji) and clearing them, the window launchers and the
// heat-map picker's order, and the tool and comparison surviving a reopening of the project.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DARK_THEME as DARK, projectHome, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, folder, settingsFile, q, writeSettings } = projectHome('lantern.tlw');

const PARAGRAPHS = [
  'The lantern swung over the harbour wall. The lantern was old, and the harbour was older still.',
  '😀 "Keep the lantern lit," said Mara. The harbour slept.',
  'Nobody answered. "Not tonight," the keeper said, and the lantern guttered over the harbour. The lantern held.',
];

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const setting = (key) => q(`SELECT value FROM project_settings WHERE key = '${key}'`)[0]?.value;

const chooseTool = (app, label) => app.choosePanelOption('.analysis-panel', label);

async function openProject(app) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/lantern.tlw' });
  await app.find('.prose-editor');
}

describe('the analysis panel', { skip }, () => {
  let app;
  let chapter;
  let userBook;
  let entities;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({ rightPanelWidth: 420 });
    app = await startApp({ env: home.env });
    await app.newManuscript('Lantern');
    chapter = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const doc = prosemirrorJSONToYDoc(
      schema,
      { type: 'doc', content: PARAGRAPHS.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
      'prosemirror',
    );
    await invoke(app, 'update_chapter_content', { id: chapter, content: Array.from(Y.encodeStateAsUpdate(doc)) });
    doc.destroy();
    userBook = await invoke(app, 'save_library_book', {
      target: 'user',
      title: 'The Quiet Shore',
      author: 'A. Nobody',
      source: 'shore.tlw',
      wordCount: 1200,
      analysesJson: JSON.stringify({
        frequency: [
          { word: 'harbour', total_count: 30 },
          { word: 'said', total_count: 20 },
          { word: 'lantern', total_count: 12 },
        ],
      }),
    });
    const mara = await invoke(app, 'create_entity', { name: 'Mara', entityType: 'character', description: '', color: '#c0392b' });
    const keeper = await invoke(app, 'create_entity', { name: 'Keeper', entityType: 'character', description: '', color: '#2980b9' });
    entities = { mara, keeper };
    await invoke(app, 'set_project_setting', { key: 'comparative_book_id', value: userBook });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await openProject(app);
    await app.clickText('.right-panel .pt-tab', 'Analysis');
    await app.find('.analysis-panel');
  });
  after(() => app?.close());

  it('scans word frequency and ranks it against the comparison work', async () => {
    await app.waitFor("return document.querySelector('.analysis-panel .compare')?.textContent.includes('The Quiet Shore')");
    await app.clickText('.analysis-panel button', 'Scan Manuscript');
    await app.find('.analysis-panel .columns');
    const mine = await app.execute(
      "return [...document.querySelectorAll('.columns .column:first-child .row')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim())",
    );
    // lantern 5, harbour 4 here; harbour 1st, lantern 3rd there (words of 4 letters or more, 3 times or more).
    assert.deepEqual(mine, ['#1 lantern 5× ▲2', '#2 harbour 4× ▼1']);
    const theirs = await app.execute(
      "return [...document.querySelectorAll('.columns .theirs .row')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim())",
    );
    assert.deepEqual(theirs, ['#1 harbour 30× ▲1', '#2 said 20× NEW', '#3 lantern 12× ▼2']);
    await shot(app, 'analysis-frequency');
  });

  it('jumps from an occurrence to the passage in the editor', async () => {
    // Nearby hits are merged: the short chapter gives one result, browsed as "1 / 1".
    const { results } = await invoke(app, 'text_search', {
      query: 'harbour', caseSensitive: false, wholeWord: true, useRegex: false, fuzzy: false, mergeNearby: true,
    });
    assert.equal(results.length, 1);
    await app.clickText('.columns .column:first-child .row', 'harbour');
    await app.waitFor("return document.querySelector('.analysis-panel .counter')?.textContent === '1 / 1'");
    assert.deepEqual(
      await app.execute("return [...document.querySelectorAll('.analysis-panel .browser button')].map((b) => b.disabled)"),
      [true, true],
    );
    await shot(app, 'analysis-occurrence');
    await app.click('.analysis-panel button.context');
    await app.waitFor("return getSelection().toString() === 'harbour'");
    const selected = await app.execute(
      `const s = getSelection(); const block = s.anchorNode.parentElement.closest('p');
       const r = document.createRange(); r.setStart(block, 0); r.setEnd(s.anchorNode, s.anchorOffset);
       return [[...block.parentElement.children].indexOf(block), r.toString().length];`,
    );
    // The occurrence nearest the result's position, in the plain text of the chapter.
    const plain = PARAGRAPHS.join('\n\n');
    const at = [...plain.matchAll(/harbour/g)].map((m) => m.index);
    const nearest = at.reduce((a, b) => (Math.abs(b - results[0].char_position) < Math.abs(a - results[0].char_position) ? b : a));
    const para = plain.slice(0, nearest).split('\n\n').length - 1;
    const start = para === 0 ? 0 : plain.lastIndexOf('\n\n', nearest) + 2;
    assert.deepEqual(selected, [para, nearest - start]);
  });

  it('marks exactly the dialogue the back end finds and clears it', async () => {
    await chooseTool(app, 'Dialogue Detection');
    await app.clickText('.analysis-panel button', 'Highlight Dialogue');
    const plain = PARAGRAPHS.join('\n\n');
    const ranges = await invoke(app, 'extract_dialogue_in_text', { text: plain });
    assert.equal(ranges.length, 2);
    const chars = Array.from(plain);
    const expected = ranges.flatMap((r) => [chars[r.char_start], chars.slice(r.char_start + 1, r.char_end - 1).join(''), chars[r.char_end - 1]]);
    await app.waitFor("return document.querySelectorAll('.prose-editor .debug-highlight-quote').length === 4");
    const marked = await app.execute(
      "return [...document.querySelectorAll('.prose-editor .debug-highlight-quote, .prose-editor .debug-highlight-inner')].map((e) => e.textContent)",
    );
    assert.deepEqual(marked, expected);
    assert.equal(marked[1], 'Keep the lantern lit,');
    await shot(app, 'analysis-dialogue');
    await app.clickText('.analysis-panel button', 'Clear Highlights');
    await app.waitFor("return document.querySelectorAll('.prose-editor [class^=debug-highlight]').length === 0");
  });

  it('opens each overview window with its label, and the heat map with the ids in ticking order', async () => {
    const [main] = await app.windowHandles();
    const labels = async () => {
      const out = [];
      for (const handle of await app.windowHandles()) {
        if (handle === main) {
          continue;
        }
        await app.switchTo(handle);
        out.push(
          await app.executeAsync(
            `const done = arguments[0];
             const wait = () => window.__TLW__ && document.readyState === 'complete' ? done([window.__TLW__.label, location.pathname + location.search]) : setTimeout(wait, 10);
             wait();`,
          ),
        );
        await app.switchTo(main);
        await app.closeWindowByLabel(out.at(-1)[0]);
      }
      await app.switchTo(main);
      // The main window draws again once the other has gone: its menus slide (and close) only then.
      await app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
      return out;
    };
    for (const [tool, button, prefix] of [
      ['Chapter Analysis', 'Open Chapter Analysis', 'chapters'],
      ['Pacing Analysis', 'Open Pacing Analysis', 'pacing'],
      ['Readability Score', 'Open Readability Score', 'readability'],
      ['Paragraph Length', 'Open Paragraph Length', 'paragraphs'],
    ]) {
      await chooseTool(app, tool);
      await app.clickText('.analysis-panel button', button);
      await until(async () => (await app.windowHandles()).length === 2);
      const [[label, path]] = await labels();
      assert.match(label, new RegExp(`^${prefix}-\\d{13}$`));
      assert.equal(path, `/${prefix}`);
    }

    await chooseTool(app, 'Entity Heatmap');
    await app.findByText('.analysis-panel button', 'Open Heatmap (0 entities)');
    assert.equal(await app.execute("return document.querySelector('.heatmap-tool > .btn-author').disabled"), true);
    await app.clickText('.heatmap-tool label', 'Keeper');
    await app.clickText('.heatmap-tool label', 'Mara');
    await shot(app, 'analysis-heatmap');
    await app.clickText('.analysis-panel button', 'Open Heatmap (2 entities)');
    await until(async () => (await app.windowHandles()).length === 2);
    const [[label, path]] = await labels();
    assert.match(label, /^heatmap-\d{13}$/);
    assert.equal(path, `/heatmap?entities=${entities.keeper},${entities.mara}`);
  });

  it('keeps the tool and the comparison work when the project is reopened', async () => {
    await chooseTool(app, 'Comparative Works');
    await app.waitFor("return document.querySelector('.comparative-tool .card')?.textContent.match(/1[,.\u00a0\u202f]?200 words/)");
    await shot(app, 'analysis-comparative');
    await until(() => JSON.parse(setting('panel_view_state') ?? '{}').analysisTab === 'comparative');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await openProject(app);
    await app.find('.comparative-tool select');
    assert.equal(await app.execute("return document.querySelector('.comparative-tool select').value"), userBook);
    assert.equal(setting('comparative_book_id'), userBook);

    // "— No comparison —" stores the empty text.
    await app.execute(
      "const s = document.querySelector('.comparative-tool select'); s.value = ''; s.dispatchEvent(new Event('change', { bubbles: true })); return true;",
    );
    await until(() => setting('comparative_book_id') === '');
    await app.execute(
      "const s = document.querySelector('.comparative-tool select'); s.value = arguments[0]; s.dispatchEvent(new Event('change', { bubbles: true })); return true;",
      [userBook],
    );
    await until(() => setting('comparative_book_id') === userBook);
  });

  it('draws in the dark theme', async () => {
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, rightPanelWidth: 420, themePreset: 'dark', themeOverrides: DARK }));
    await openProject(app);
    await app.find('.comparative-tool');
    await shot(app, 'analysis-comparative-dark');
    await chooseTool(app, 'Word Frequency');
    await app.clickText('.analysis-panel button', 'Scan Manuscript');
    await app.find('.analysis-panel .columns');
    await shot(app, 'analysis-frequency-dark');
    await chooseTool(app, 'Weak Words');
    await app.clickText('.analysis-panel button', 'Scan Manuscript');
    await app.find('.analysis-panel .figures');
    await shot(app, 'analysis-weakwords-dark');
    await chooseTool(app, 'Adverb Density');
    await app.clickText('.analysis-panel button', 'Scan Dialogue Tags');
    await app.find('.analysis-panel .figures');
    await shot(app, 'analysis-adverbs-dark');
  });
});
