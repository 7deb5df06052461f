// The analysis panel's scanning tools on a chapter that has something to find, in the real
// executable: Cluster Finder, Similar Phrasing, Adverb Density and Weak Words each scan, list what
// the back end answers and jump from a result to its passage in the editor. A comparison work stored
// as bare digits is read as a seed book and written back so.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { projectHome, shotsDir as shots, startApp, until } from './driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ydocDir = join(here, '../fixtures/ydoc');
const built = existsSync(join(here, '../../frontend/build/index.html'));
const haveYjs = existsSync(join(ydocDir, 'node_modules/yjs'));
const skip = !built ? 'the front end is not built' : !haveYjs ? 'the fixture packages are not installed' : false;

const { home, q, writeSettings } = projectHome('beacon.tlw');

const PARAGRAPHS = [
  '"Stay by the lantern," Mara said quietly. The lantern swung, the lantern creaked, and the lantern held.',
  'It was just a storm, really just a very small storm.',
  'The tide came in over the black rocks at dusk.',
  '"Hush," the keeper whispered softly. The tide came in over the grey rocks at dusk.',
];

const shot = (app, name) => app.shot(name);

const invoke = (app, cmd, args) => app.invoke(cmd, args);

const chooseTool = (app, label) => app.choosePanelOption('.analysis-panel', label);

/** Moves the editor's selection away, so that a jump is seen to select. */
const collapse = (app) =>
  app.execute(`const ed = document.querySelector('.prose-editor').editor; ed.commands.setTextSelection(1); return true;`);

/** The editor's selected text and the plain text before it in its paragraph. */
const selection = (app) =>
  app.execute(
    `const ed = document.querySelector('.prose-editor').editor; const { $from, from, to } = ed.state.selection;
     return { text: ed.state.doc.textBetween(from, to), before: $from.parent.textBetween(0, $from.parentOffset) };`,
  );

async function expectSelection(app, text, before) {
  let last = null;
  try {
    await until(async () => {
      last = await selection(app);
      return last.text === text && last.before === before;
    });
  } catch {
    assert.deepEqual(last, { text, before });
  }
}

describe('the analysis panel tools', { skip }, () => {
  let app;

  before(async () => {
    const Y = await import(join(ydocDir, 'node_modules/yjs/dist/yjs.mjs'));
    const { schema } = await import(join(ydocDir, 'schema.mjs'));
    const { prosemirrorJSONToYDoc } = await import(join(ydocDir, 'node_modules/y-prosemirror/src/y-prosemirror.js'));
    writeSettings({ rightPanelWidth: 440 });
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Beacon');
    const chapter = q('SELECT id FROM chapters WHERE deleted = 0 ORDER BY sort_order, id')[0].id;
    const doc = prosemirrorJSONToYDoc(
      schema,
      { type: 'doc', content: PARAGRAPHS.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) },
      'prosemirror',
    );
    await invoke(app, 'update_chapter_content', { id: chapter, content: Array.from(Y.encodeStateAsUpdate(doc)) });
    doc.destroy();
    // A comparison work stored as bare digits, as older projects hold it.
    await invoke(app, 'set_project_setting', { key: 'comparative_book_id', value: '7' });
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.find('.home-shell');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/beacon.tlw' });
    await app.find('.prose-editor');
    await app.clickText('.right-panel .pt-tab', 'Analysis');
    await app.find('.analysis-panel');
  });
  after(() => app?.close());

  it('reads a comparison work stored as digits as a seed book and writes it back so', async () => {
    await until(() => q("SELECT value FROM project_settings WHERE key = 'comparative_book_id'")[0]?.value === 'seed:7');
  });

  it('finds the cluster of a word and jumps to it', async () => {
    await chooseTool(app, 'Cluster Finder');
    await app.findByText('.cluster-tool .hint', 'Flag words appearing 3+ times within 100 words');
    await app.clickText('.analysis-panel button', 'Find Clusters');
    await app.findByText('.cluster-tool .count', '1 words with clusters');
    const row = await app.execute("return document.querySelector('.cluster-tool .row').innerText.replace(/\\s+/g, ' ').trim()");
    assert.equal(row, 'lantern 4× total 1 cluster');
    await app.clickText('.cluster-tool .row', 'lantern');
    const badge = await app.execute("return document.querySelector('.cluster-tool .badge-amber').textContent.trim()");
    assert.match(badge, /^4× within 100 words — /);
    assert.deepEqual(
      await app.execute("return [...document.querySelectorAll('.cluster-tool mark.rep-highlight')].map((m) => m.textContent)"),
      ['lantern', 'lantern', 'lantern', 'lantern'],
    );
    await shot(app, 'analysis-clusters');
    await collapse(app);
    await app.click('.cluster-tool button[title="Jump to this cluster"]');
    await expectSelection(app, 'lantern', '"Stay by the ');
  });

  it('groups the similar sentences and jumps to one', async () => {
    await chooseTool(app, 'Similar Phrasing');
    await app.clickText('.analysis-panel button', 'Find Similar Phrases');
    await app.findByText('.similar-tool .found', '1 group found');
    const occurrences = await app.execute(
      "return [...document.querySelectorAll('.similar-tool .occurrence-row .sentence')].map((e) => e.textContent)",
    );
    assert.deepEqual(occurrences, ['“The tide came in over the black rocks at dusk.”', '“The tide came in over the grey rocks at dusk.”']);
    const badge = await app.execute("return getComputedStyle(document.querySelector('.similar-tool .badge-sim')).color");
    assert.equal(badge, 'rgb(255, 255, 255)');
    await shot(app, 'analysis-similar');
    await collapse(app);
    await app.execute("document.querySelectorAll('.similar-tool .occurrence-row')[1].click(); return true;");
    await expectSelection(app, 'The tide came in over the grey rocks at dusk.', '"Hush," the keeper whispered softly. ');
  });

  it('lists the adverbs of speech tags and jumps to one', async () => {
    await chooseTool(app, 'Adverb Density');
    await app.clickText('.analysis-panel button', 'Scan Dialogue Tags');
    await app.find('.analysis-panel .figures');
    await app.findByText('.analysis-panel .count-line', '2 instances across 1 chapter');
    const pills = await app.execute("return [...document.querySelectorAll('.style-tool button.pill')].map((p) => p.textContent.replace(/\\s+/g, ' ').trim())");
    assert.deepEqual(pills.sort(), ['quietly 1', 'softly 1']);
    await shot(app, 'analysis-adverbs');
    await collapse(app);
    await app.execute(
      "[...document.querySelectorAll('.style-tool button[title=\"Jump to this adverb\"]')].find((b) => b.textContent.includes('softly')).click(); return true;",
    );
    await expectSelection(app, 'softly', '"Hush," the keeper whispered ');
    // A pill filters the list to its adverb.
    await app.clickText('.style-tool button.pill', 'quietly');
    await app.findByText('.analysis-panel .count-line', '1 instance across 1 chapter');
  });

  it('lists the weak words, filters them by a pill and jumps to one', async () => {
    await chooseTool(app, 'Weak Words');
    await app.clickText('.analysis-panel button', 'Scan Manuscript');
    await app.find('.analysis-panel .figures');
    const pills = await app.execute("return [...document.querySelectorAll('.style-tool button.pill')].map((p) => p.textContent.replace(/\\s+/g, ' ').trim())");
    assert.ok(pills.includes('just 2'), pills.join());
    await app.clickText('.style-tool button.pill', 'just');
    await app.findByText('.analysis-panel .count-line', '2 instances across 1 chapter — filtered to "just"');
    await shot(app, 'analysis-weakwords');
    await collapse(app);
    await app.execute("document.querySelectorAll('.style-tool button[title=\"Jump to this occurrence\"]')[1].click(); return true;");
    await expectSelection(app, 'just', 'It was just a storm, really ');
  });

  it('draws the new tools in the dark theme', { skip: shots ? false : 'no screenshots asked for' }, async () => {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.clickText('.choice', 'Dark');
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/beacon.tlw' });
    await app.find('.analysis-panel');
    for (const [tool, button, name, result, text] of [
      ['Cluster Finder', 'Find Clusters', 'clusters', '.cluster-tool .count', '1 words with clusters'],
      ['Similar Phrasing', 'Find Similar Phrases', 'similar', '.similar-tool .found', '1 group found'],
      ['Adverb Density', 'Scan Dialogue Tags', 'adverbs', '.analysis-panel .count-line', '2 instances across 1 chapter'],
    ]) {
      await chooseTool(app, tool);
      await app.clickText('.analysis-panel button', button);
      await app.findByText(result, text);
      if (name === 'clusters') {
        await app.clickText('.cluster-tool .row', 'lantern');
      }
      await shot(app, `analysis-${name}-dark`);
    }
  });
});
