// Editor workspace figures in the running application, printed, never asserted: a chapter of
// 10,000 words is typed into (500 transactions through the editor with its Yjs binding and change
// report), saved (the part of the autosave that blocks input: encoding and handing the bytes to
// the bridge) and opened (from the fetch to the editor's ready). The machine's load average is
// printed too: the figures mean little on a busy machine.
import { mkdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(2)} ms (min ${Math.min(...xs).toFixed(2)}, worst ${Math.max(...xs).toFixed(2)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
mkdirSync(folder, { recursive: true });
mkdirSync(dirname(settingsFile), { recursive: true });
writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
const app = await startApp({ env: home.env });
try {
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'Bench\uE007');
  await app.find('.prose-editor');

  // 100 paragraphs of 100 words, set through the editor so the Yjs document holds them.
  const words = await app.execute(`
    const editor = document.querySelector('.prose-editor').editor;
    const vocab = 'the rain had not stopped since morning and Mara walked along the harbour wall counting boats that would never sail again while gulls argued over nets'.split(' ');
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const paras = [];
    for (let p = 0; p < 100; p++) {
      const w = [];
      for (let i = 0; i < 100; i++) w.push(vocab[Math.floor(next() * vocab.length)]);
      paras.push({ type: 'paragraph', content: [{ type: 'text', text: w.join(' ') + '.' }] });
    }
    editor.commands.setContent({ type: 'doc', content: paras });
    return editor.state.doc.textContent.split(/\\s+/).filter(Boolean).length;`);
  await app.waitFor("return /10.?000 words/.test(document.querySelector('.status-bar')?.textContent ?? '')", 20_000);

  // Keystroke transactions: one character typed in the middle of the chapter, 500 times.
  const keys = await app.execute(`
    const editor = document.querySelector('.prose-editor').editor;
    const view = editor.view;
    const mid = Math.floor(view.state.doc.content.size / 2);
    view.dispatch(view.state.tr.setSelection(view.state.selection.constructor.near(view.state.doc.resolve(mid))));
    const times = [];
    for (let i = 0; i < 500; i++) {
      const t0 = performance.now();
      view.dispatch(view.state.tr.insertText(i % 6 === 5 ? ' ' : 'x'));
      times.push(performance.now() - t0);
    }
    return times;`);

  // The autosave's blocking part: encoding the chapter when the timer fires, and handing the
  // bytes to the bridge (the answer arrives later and blocks nothing); ten saves of one change each.
  const saves = await app.executeAsync(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const editor = document.querySelector('.prose-editor').editor;
      performance.clearMeasures();
      for (let i = 0; i < 10; i++) {
        editor.view.dispatch(editor.state.tr.insertText('y'));
        await new Promise((r) => setTimeout(r, 700));
      }
      const of = (name) => performance.getEntriesByName(name).map((e) => e.duration);
      return { encode: of('tlw-autosave-encode'), send: of('tlw-autosave-send') };
    })().then(done, (e) => done({ err: String(e) }));`);
  const bytes = await app.bridge('async (t) => (await t.invoke("get_chapter", { id: (await t.invoke("get_chapters_meta"))[0].id })).content.length');

  // Opening the chapter: from the moment it is fetched to the editor's ready, switching from a
  // second chapter each time.
  await app.click('button[title="Add chapter"]');
  await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 2");
  const opens = [];
  for (let i = 0; i < 7; i++) {
    for (const n of [0, 1]) {
      await app.execute('performance.clearMarks(); return true;');
      await app.execute(`document.querySelectorAll('.chapters-sidebar li.chapter-row button.select')[${n}].click(); return true;`);
      const ms = await app.waitFor(`
        const open = performance.getEntriesByName('tlw-chapter-open').at(-1);
        const ready = performance.getEntriesByName('tlw-editor-ready').at(-1);
        return open && ready && ready.startTime > open.startTime ? ready.startTime - open.startTime : null;`);
      if (n === 0) {
        opens.push(ms);
      }
    }
  }

  console.log(`load average: ${loadavg().map((x) => x.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`chapter: ${words} words, ${bytes.ok} bytes stored`);
  console.log(`keystroke transaction: ${fmt(keys)}`);
  const both = saves.encode.map((e, i) => e + (saves.send[i] ?? 0));
  console.log(`autosave blocking input: encoding ${fmt(saves.encode)}; handing to the bridge ${fmt(saves.send)}; together ${fmt(both)}`);
  console.log(`opening the chapter to ready: ${fmt(opens)}`);
} finally {
  await app.close();
}
