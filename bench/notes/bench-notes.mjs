// Branch and versions figures in the running application, printed, never asserted: a chapter of
// 10,000 words gets a branch and 500 tracked insertions typed at spread places; the recount of its
// change groups (which runs after every change while a branch shows) is measured for each of the
// last 100 of them. Then the chapter gets 20 versions and the versions dialog is opened 10 times,
// from the click to its 21 rows. The machine's load average is printed too.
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
  await app.execute(`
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
    return true;`);
  await app.waitFor("return /10.?000 words/.test(document.querySelector('.status-bar')?.textContent ?? '')", 20_000);

  // A branch, then 500 insertions typed at places spread over the chapter (each its own change).
  await app.click('.editor-toolbar .branch-button');
  await app.type('.modal-box input', 'bench\uE007');
  await app.find('.branch-badge');
  const recount = await app.execute(`
    const view = document.querySelector('.prose-editor').editor.view;
    const size = view.state.doc.content.size;
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let i = 0; i < 500; i++) {
      if (i === 400) performance.clearMeasures('tlw-branch-recount');
      // A place inside a paragraph's text, away from the changes already made.
      let pos = 2 + Math.floor(next() * (size - 4));
      const $pos = view.state.doc.resolve(pos);
      if (!$pos.parent.isTextblock) continue;
      view.someProp('handleTextInput', (f) => f(view, pos, pos, 'q', () => view.state.tr));
    }
    const times = performance.getEntriesByName('tlw-branch-recount').map((e) => e.duration);
    const ids = new Set();
    view.state.doc.descendants((n) => { for (const m of n.marks) if (m.attrs.changeId) ids.add(m.attrs.changeId); });
    return { times, changes: ids.size };`);

  // 20 versions, then the dialog opened 10 times.
  const id = (await app.bridge('async (t) => (await t.invoke("get_chapters_meta"))[0].id')).ok;
  for (let i = 0; i < 19; i++) {
    await app.bridge('(t, id) => t.invoke("create_chapter_version", { chapterId: id })', [id]);
  }
  await app.bridge('(t) => t.invoke("get_chapters_meta")');
  const opens = [];
  for (let i = 0; i < 10; i++) {
    const ms = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const t0 = performance.now();
      document.querySelector('.chapters-sidebar button.versions').click();
      const wait = () => document.querySelectorAll('.modal-box .version').length === 20
        ? done(performance.now() - t0) : requestAnimationFrame(wait);
      wait();`);
    opens.push(ms);
    await app.clickText('.modal-box button', 'Done');
    await app.waitFor("return !document.querySelector('.modal-box')");
  }

  console.log(`machine: ${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log(`branch with ${recount.changes} pending changes: recount of the change groups after each of the last 100 changes: ${fmt(recount.times)}`);
  console.log(`versions dialog of a chapter with 20 versions, click to rows shown: ${fmt(opens)}`);
} finally {
  await app.close();
}
