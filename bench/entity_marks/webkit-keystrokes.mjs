// Keystrokes in the running application's editor, printed, never asserted: two chapters of 20,000
// words in paragraphs of 100, one with 2,000 mentions of 20 visible entities (about 2,000 marks
// drawn), the other the same text with the names swapped for words no entity has. The same
// keystrokes go into both, chapter by chapter in turns, each a transaction dispatched in the page,
// timed in runs of ten (the page's clock is coarse) until the view has taken them (the paint after
// them is not in the figure). The machine's load average is printed too: the figures mean little
// on a busy machine.
import { mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp, until } from '../../tests/e2e/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '../../tests/fixtures/ydoc');
const require = createRequire(join(fixtures, 'package.json'));
const Y = require('yjs');
const { schema } = await import(join(fixtures, 'schema.mjs'));
const { prosemirrorJSONToYDoc } = await import(join(fixtures, 'node_modules/y-prosemirror/src/y-prosemirror.js'));

const NAMES = ['Mara', 'Quill', 'Orla', 'Kestrel', 'Tamsin', 'Bram', 'Wren', 'Idris', 'Saskia', 'Hollin',
  'Pell', 'Ysolde', 'Corran', 'Nessa', 'Fitch', 'Ardal', 'Bryony', 'Teague', 'Lirien', 'Odo'];
const WORDS = 'the rain had not stopped since morning and she walked along the harbour wall counting boats that would never sail again while gulls argued over nets'.split(' ');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${median(xs).toFixed(3)} ms, p95 ${s[Math.floor(0.95 * s.length)].toFixed(3)} ms (n=${xs.length})`;
};

function chapter(named) {
  let seed = 11;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const content = [];
  let n = 0;
  for (let p = 0; p < 200; p++) {
    const words = [];
    for (let w = 0; w < 100; w++) {
      const name = NAMES[n % NAMES.length];
      words.push(w % 10 === 4 ? (n++, named ? name : 'x'.repeat(name.length)) : WORDS[Math.floor(random() * WORDS.length)]);
    }
    content.push({ type: 'paragraph', content: [{ type: 'text', text: words.join(' ') + '.' }] });
  }
  const doc = prosemirrorJSONToYDoc(schema, { type: 'doc', content }, 'prosemirror');
  const bytes = Array.from(Y.encodeStateAsUpdate(doc));
  doc.destroy();
  return bytes;
}

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
mkdirSync(folder, { recursive: true });
mkdirSync(dirname(settingsFile), { recursive: true });
writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, rightPanelWidth: 420 }));
const app = await startApp({ env: home.env });
const call = async (cmd, args = {}) => {
  const r = await app.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);
  if (r.err) throw new Error(`${cmd}: ${r.err}`);
  return r.ok;
};

try {
  await app.setSize(1400, 900);
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'Marks\uE007');
  await app.find('.prose-editor');
  const chapters = await call('get_chapters_meta');
  const marked = chapters[0].id;
  const plain = await call('add_chapter', { title: 'Plain' });
  await call('rename_chapter', { id: marked, title: 'Marked' });
  await call('update_chapter_content', { id: marked, content: chapter(true) });
  await call('update_chapter_content', { id: plain, content: chapter(false) });
  for (const [i, name] of NAMES.entries()) {
    await call('create_entity', { name, entityType: 'character', description: '', color: `#${(0x203040 + i * 0x050607).toString(16).slice(-6)}` });
  }
  await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
  await app.find('.home-shell');
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/marks.tlw' });
  await app.find('.prose-editor');

  let drawn = 0;
  const open = async (title, marks) => {
    await app.clickText('.chapters-sidebar .chapter-row button.select', title);
    let n = -1;
    try {
      await until(async () => marks === 0
          ? (n = await app.execute("return document.querySelectorAll('.prose-editor .entity-mark').length")) === 0
          : (n = await app.execute("return document.querySelectorAll('.prose-editor .entity-mark').length")) >= marks * 0.95,
        60_000,
      );
      drawn = Math.max(drawn, n);
    } catch (err) {
      throw new Error(`${title}: ${n} marks drawn, ${marks} expected`);
    }
  };
  const type = (seed) =>
    app.execute(
      `let s = arguments[0]; const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
       const view = document.querySelector('.prose-editor').editor.view; const out = [];
       for (let i = 0; i < 30; i++) {
         const places = Array.from({ length: 10 }, () => 2 + Math.floor(rnd() * (view.state.doc.content.size - 14)));
         const t = performance.now();
         for (const at of places) view.dispatch(view.state.tr.insertText('a', at));
         out.push((performance.now() - t) / 10);
       }
       return out;`,
      [seed],
    );
  const withMarks = [];
  const without = [];
  for (let round = 0; round < 4; round++) {
    await open('Marked', 2000);
    const a = await type(100 + round);
    await open('Plain', 0);
    const b = await type(100 + round);
    if (round > 0) {
      withMarks.push(...a);
      without.push(...b);
    }
  }
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`keystroke with ${drawn} marks drawn: ${fmt(withMarks)}`);
  console.log(`keystroke without marks: ${fmt(without)}`);
  console.log(`median ratio with/without (target at most 1.2): ${(median(withMarks) / median(without)).toFixed(3)}`);
} finally {
  await app.close();
}
