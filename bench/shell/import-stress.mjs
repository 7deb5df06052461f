// A stress run of the import window, by hand (bench/shell/import-stress.sh), never in CI: many
// rounds of chapter-break changes and title edits while back-end answers cross the bridge, and
// every tenth round the window closes with a command's answer still pending, which arrives only
// after the window has gone; then it opens again. Prints the rounds, the edits, the requests and
// the answers that outlived their window, and fails if the application does not answer to the end.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ROUNDS = Number(process.env.TLW_STRESS_ROUNDS || 250);

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const docx = join(home.root, 'The Long Road.docx');
mkdirSync(folder, { recursive: true });
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
mkdirSync(dirname(settingsFile), { recursive: true });
writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
execFileSync('python3', [join(here, '../../tests/fixtures/import/long_road.py'), home.root]);

const app = await startApp({ env: home.env });
const [mainHandle] = await app.windowHandles();
await app.findByText('.empty', 'No manuscripts yet.');
const counts = { rounds: 0, titleEdits: 0, breakChanges: 0, requests: 0, closesWithPendingAnswer: 0, lateAnswers: 0 };
const started = Date.now();

async function openImport() {
  await app.switchTo(mainHandle);
  const before = await app.windowHandles();
  const r = await app.bridge('(t, a) => t.invoke("test_dialog_script", { answers: a })', [[{ paths: [docx] }]]);
  if (r.err) throw new Error(r.err);
  await app.clickText('button', 'Import…');
  let handles = before;
  while (handles.length === before.length) handles = await app.windowHandles();
  const handle = handles.find((h) => !before.includes(h));
  await app.switchTo(handle);
  await app.waitFor("return document.querySelectorAll('.preview .block').length === 12");
  return handle;
}

async function clickGap(blockIndex) {
  const gap = `.gap[data-gap="${blockIndex}"]`;
  const r = await app.call('GET', `/element/${await app.find(gap)}/rect`);
  const [x, y] = [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
  const pointer = (actions) =>
    app.call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  await pointer([{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }]);
  await app.find(`${gap} button`);
  await pointer([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  await app.call('DELETE', '/actions');
}

let importHandle = await openImport();
for (let i = 0; i < ROUNDS; i++) {
  // A command whose answer waits at the latch, and quick ones answered meanwhile behind it.
  await app.bridge('(t) => { window.__late = t.invoke("test_wait_latch"); return true; }');
  await app.bridge('(t) => { for (let k = 0; k < 4; k++) t.invoke("test_make_bytes", { n: 2000 }); return true; }');
  counts.requests += 5;
  // A break added at a gap, then removed again in the next round; the title edited after each.
  const bars = await app.execute("return document.querySelectorAll('.break-bar').length");
  const manual = await app.execute(
    "return [...document.querySelectorAll('.break-bar')].find((b) => b.querySelector('.source')?.textContent === 'manual')?.dataset.break ?? null",
  );
  if (manual !== null) {
    await app.click(`.break-bar[data-break="${manual}"] button.remove`);
    await app.waitFor(`return document.querySelectorAll('.break-bar').length === ${bars - 1}`);
  } else {
    await clickGap(8);
    await app.waitFor(`return document.querySelectorAll('.break-bar').length === ${bars + 1}`);
  }
  counts.breakChanges++;
  for (const text of [`Road ${i}`, `The Long Road ${i}`]) {
    await app.type('.title-field', text);
    counts.titleEdits++;
  }
  await app.keys(`x${i % 10}`);
  counts.titleEdits++;
  if (i % 10 === 9) {
    // The window closes with the latch's answer pending; the answer comes after it has gone.
    const label = await app.execute('return window.__TLW__.label');
    await app.switchTo(mainHandle);
    await app.closeWindowByLabel(label);
    while ((await app.windowHandles()).length > 1);
    counts.closesWithPendingAnswer++;
    const opened = await app.bridge('(t) => t.invoke("plugin:test|open_latch")');
    if (opened.err) throw new Error(opened.err);
    await app.bridge('(t) => t.invoke("test_make_bytes", { n: 10 })');
    counts.lateAnswers++;
    importHandle = await openImport();
  } else {
    await app.bridge('(t) => t.invoke("plugin:test|open_latch")');
    const late = await app.bridge('() => window.__late');
    if (late.ok !== 'latch opened') throw new Error(`round ${i}: ${JSON.stringify(late)}`);
  }
  counts.rounds++;
  if (counts.rounds % 25 === 0) console.log(`${counts.rounds} rounds, ${((Date.now() - started) / 1000).toFixed(0)} s`);
}
await app.switchTo(importHandle);
const alive = await app.bridge('(t) => t.invoke("test_make_bytes", { n: 3 })');
await app.close();
console.log(JSON.stringify({ ...counts, seconds: Math.round((Date.now() - started) / 1000), aliveAtEnd: !!alive.ok }));
if (!alive.ok) process.exit(1);
