// Word tool figures in the real executable, printed: a 20,000-word chapter planted with about a
// sixth of its words misspelt is opened and its marks awaited; then keystroke transactions with
// 3,000 or more marks showing (the marks put back after each keystroke, untimed); right-click to
// the menu shown on 100 misspelt words (the suggestions awaited, as the menu does); and, in a
// fresh start, the first "Synonyms..." to its synonyms listed (the thesaurus is built on first use).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';
import { chapterBytes } from '../../tests/fixtures/ydoc/chapter-bytes.mjs';

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const fmt = (xs, digits = 1) =>
  `median ${median(xs).toFixed(digits)} ms, worst ${Math.max(...xs).toFixed(digits)} ms (n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));

const GOOD = 'the rain had not stopped since morning and she walked along the harbour wall counting boats that would never sail again while gulls argued over nets'.split(' ');
// Misspellings, each distinct: two neighbouring letters of a longer word swapped.
const LONG = `morning walked harbour counting stopped argued lantern whisper shoulder kitchen garden
  window distance captain weather sailors bridge village morning evening brother sister mother
  father station letters journey forest mountain stranger silence memory promise daughter
  harvest blanket candles fishing wrecked anchor rowing tavern market`.split(/\s+/).filter(Boolean);
const BAD = [...new Set(LONG.flatMap((w) => [1, 2, 3].map((i) => w.slice(0, i) + w[i + 1] + w[i] + w.slice(i + 2))))];

/** A chapter of `words` words in paragraphs of 100, a share `bad` of them misspelt. */
function chapter(words, bad) {
  let seed = 11;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const content = [];
  for (let p = 0; p < words / 100; p++) {
    const w = [];
    for (let i = 0; i < 100; i++) {
      w.push(random() < bad ? BAD[Math.floor(random() * BAD.length)] : GOOD[Math.floor(random() * GOOD.length)]);
    }
    content.push({ type: 'paragraph', content: [{ type: 'text', text: `${w.join(' ')}.` }] });
  }
  return chapterBytes(content);
}

async function invoke(app, cmd, args) {
  const r = await app.bridge('(t, c, a) => t.invoke(c, a)', [cmd, args]);
  if (r.err) {
    throw new Error(`${cmd}: ${r.err}`);
  }
  return r.ok;
}

const MARKS = `const editor = document.querySelector('.prose-editor').editor;
  const plugin = editor.state.plugins.find((p) => p.key.startsWith('spellCheck$'));`;

async function openChapter(app, title) {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw' });
  await app.find('.prose-editor', 30_000);
  await app.clickText('.chapters-sidebar button.select', title);
  await app.waitFor("return document.querySelector('.prose-editor')?.textContent.includes('harbour')", 30_000);
}

let app = await startApp({ env: home.env });
try {
  await app.setSize(1400, 900);
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'bench\uE007');
  await app.find('.prose-editor');
  const long = await invoke(app, 'add_chapter', { title: 'Long' });
  await invoke(app, 'update_chapter_content', { id: long, content: chapter(20000, 0.17) });
  const dense = await invoke(app, 'add_chapter', { title: 'Dense' });
  await invoke(app, 'update_chapter_content', { id: dense, content: chapter(5000, 0.62) });
  await openChapter(app, 'Long');
  let t0 = Date.now();
  let marks = await app.waitFor(`${MARKS} const n = plugin.getState(editor.state).set.find().length; return n > 3000 ? n : 0;`, 60_000);
  console.log(`20,000-word chapter: ${marks} marks shown ${((Date.now() - t0) / 1000).toFixed(1)} s after it was opened`);
  await openChapter(app, 'Dense');
  t0 = Date.now();
  marks = await app.waitFor(`${MARKS} const n = plugin.getState(editor.state).set.find().length; return n > 2900 ? n : 0;`, 60_000);
  console.log(`5,000-word chapter: ${marks} marks shown ${((Date.now() - t0) / 1000).toFixed(1)} s after it was opened`);

  const typing = await app.executeAsync(
    `const done = arguments[0];
     ${MARKS}
     const key = plugin.spec.key;
     editor.commands.setTextSelection(3);
     const times = [];
     let shown = [];
     for (let k = 0; k < 60; k++) {
       const set = plugin.getState(editor.state).set;
       shown.push(set.find().length);
       const t0 = performance.now();
       editor.view.dispatch(editor.state.tr.insertText('x', 3 + k));
       times.push(performance.now() - t0);
       // Put the marks back, mapped over the keystroke, for the next one (not timed).
       const tr = editor.state.tr;
       editor.view.dispatch(tr.setMeta(key, set.map(editor.state.tr.mapping, editor.state.doc)));
       await new Promise((r) => requestAnimationFrame(() => r()));
     }
     // The same keystrokes with no marks, for comparison.
     const marksNow = plugin.getState(editor.state).set;
     editor.view.dispatch(editor.state.tr.setMeta(key, marksNow.remove(marksNow.find())));
     const bare = [];
     for (let k = 0; k < 60; k++) {
       const t0 = performance.now();
       editor.view.dispatch(editor.state.tr.insertText('y', 3 + k));
       bare.push(performance.now() - t0);
       await new Promise((r) => requestAnimationFrame(() => r()));
     }
     editor.view.dispatch(editor.state.tr.setMeta(key, marksNow.map(editor.state.tr.mapping, editor.state.doc)));
     done({ times, bare, shown: Math.min(...shown) });`,
  );
  console.log(`keystroke transaction with ${typing.shown}+ marks showing: ${fmt(typing.times, 2)}`);
  console.log(`keystroke transaction with no marks showing, same chapter: ${fmt(typing.bare, 2)}`);

  // Right-click on misspelt words to the menu shown: 100 distinct marked words from the top.
  await app.execute(`${MARKS} editor.commands.setTextSelection(1); document.querySelector('.editor-scroll').scrollTop = 0; return true;`);
  const menu = await app.executeAsync(
    `const done = arguments[0];
     ${MARKS}
     const view = editor.view;
     const decos = plugin.getState(editor.state).set.find();
     const times = [];
     const seen = new Set();
     for (const d of decos) {
       if (times.length === 100) break;
       const word = editor.state.doc.textBetween(d.from, d.to);
       if (seen.has(word)) continue;
       seen.add(word);
       view.dispatch(editor.state.tr.scrollIntoView().setSelection(editor.state.selection.constructor.near(editor.state.doc.resolve(d.from))));
       document.querySelector('.editor-scroll').scrollTop += 0;
       await new Promise((r) => requestAnimationFrame(() => r()));
       const c = view.coordsAtPos(d.from + 1);
       if (c.top < 100 || c.bottom > window.innerHeight - 20) continue;
       const t0 = performance.now();
       const target = document.elementFromPoint(c.left + 1, (c.top + c.bottom) / 2);
       target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: c.left + 1, clientY: (c.top + c.bottom) / 2, button: 2 }));
       const shown = await new Promise((resolve) => {
         const check = () => {
           const m = document.querySelector('.editor-menu');
           if (m && getComputedStyle(m).visibility === 'visible') resolve(true);
           else if (performance.now() - t0 > 5000) resolve(false);
           else requestAnimationFrame(check);
         };
         check();
       });
       if (!shown) { done({ failed: word, target: target.outerHTML.slice(0, 200) }); return; }
       times.push(performance.now() - t0);
       document.querySelector('.editor-menu-backdrop').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
       await new Promise((r) => requestAnimationFrame(() => r()));
     }
     done(times);`,
  );
  if (!Array.isArray(menu)) {
    throw new Error(`no menu: ${JSON.stringify(menu)}`);
  }
  console.log(`right-click on a misspelt word to the menu shown (suggestions awaited): ${fmt(menu)}`);
  const suggest = await app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const times = [];
     for (const w of arguments[0]) {
       const t0 = performance.now();
       await window.__TLW__.invoke('get_spell_suggestions', { word: w + 'q' });
       times.push(performance.now() - t0);
     }
     done(times);`,
    [BAD.slice(0, 100)],
  );
  console.log(`get_spell_suggestions alone, 100 other misspellings: ${fmt(suggest)}`);
} finally {
  await app.close();
}

// A fresh start: the thesaurus is built on the first lookup.
app = await startApp({ env: home.env });
try {
  await app.setSize(1400, 900);
  await invoke(app, 'open_project', { filepath: join(folder, 'bench.tlw') });
  await openChapter(app, 'Long');
  const first = await app.executeAsync(
    `const done = arguments[0];
     const editor = document.querySelector('.prose-editor').editor;
     let at = null;
     editor.state.doc.descendants((n, p) => { if (at === null && n.isText && n.text.includes('morning')) at = p + n.text.indexOf('morning') + 2; });
     const c = editor.view.coordsAtPos(at);
     document.elementFromPoint(c.left, (c.top + c.bottom) / 2).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: c.left, clientY: (c.top + c.bottom) / 2, button: 2 }));
     const wait = (test) => new Promise((resolve) => { const f = () => (test() ? resolve() : requestAnimationFrame(f)); f(); });
     await wait(() => document.querySelector('.editor-menu'));
     const item = [...document.querySelectorAll('.editor-menu button')].find((b) => b.textContent.trim() === 'Synonyms...');
     const t0 = performance.now();
     item.click();
     await wait(() => document.querySelector('.word-dialog .synonym') || document.querySelector('.word-dialog .synonyms')?.textContent.includes('No synonyms found'));
     done({ ms: performance.now() - t0, listed: document.querySelectorAll('.word-dialog .synonym').length });`,
  );
  console.log(`first "Synonyms..." after start-up to its synonyms listed: ${first.ms.toFixed(0)} ms (${first.listed} synonyms)`);
} finally {
  await app.close();
}
