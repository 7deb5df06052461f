// Search panel figures on the Emma corpus project, printed, never asserted: a text search with
// thousands of results, from the command's answer to the painted result list (and the command's
// own time beside it), and Find & Replace of a very common word (merging off), from the press of
// "Find matches" to the first review step painted. Five runs each; the machine's load average is
// printed too, since the figures mean little on a busy machine.
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const emma = process.env.TLW_EMMA || '/tmp/tlw-corpus-bench/emma.tlw';
if (!existsSync(emma)) {
  console.error(`no Emma corpus project at ${emma}: run a corpus benchmark first, or set TLW_EMMA`);
  process.exit(1);
}
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}, n=${xs.length})`;

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
mkdirSync(folder, { recursive: true });
const settingsDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
mkdirSync(settingsDir, { recursive: true });
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder, rightPanelWidth: 420 }));
copyFileSync(emma, join(folder, 'emma.tlw'));

// In the page: helpers that wait by polling on the task queue (finer than animation frames), and
// the time of the first paint after the DOM holds a selector.
const HELPERS = `
  const tick = () => new Promise((r) => setTimeout(r, 0));
  const until = async (f) => { for (;;) { const v = f(); if (v) return v; await tick(); } };
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)));
  const setField = (el, value) => { el.value = value; el.dispatchEvent(new Event('input', { bubbles: true })); };
`;

const app = await startApp({ env: home.env });
try {
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/emma.tlw' });
  await app.find('.prose-editor');
  await app.clickText('.right-panel .pt-tab', 'Search');
  await app.find('.search-panel input[placeholder="Search manuscript..."]');

  const text = await app.executeAsync(
    `const done = arguments[0];
     ${HELPERS}
     (async () => {
       const runs = [];
       const input = document.querySelector('.search-panel input[placeholder="Search manuscript..."]');
       for (let i = 0; i < 6; i++) {
         // A query that finds nothing first, so that each run replaces a short list by the long one.
         setField(input, 'zzqx');
         input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
         await until(() => document.querySelector('.search-panel .status')?.textContent === 'No results found.');
         performance.clearMarks('tlw-text-search-answer');
         setField(input, 'the');
         const t0 = performance.now();
         input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
         await until(() => performance.getEntriesByName('tlw-text-search-answer').length > 0);
         const answer = performance.getEntriesByName('tlw-text-search-answer')[0].startTime;
         await until(() => document.querySelector('.search-panel .count-line'));
         const paint = await painted();
         runs.push({
           command: answer - t0,
           paint: paint - answer,
           line: document.querySelector('.search-panel .count-line').textContent,
           entries: document.querySelectorAll('.search-panel .hit').length,
         });
       }
       return runs.slice(1);
     })().then(done, (e) => done({ err: String(e) }));`,
  );
  if (text.err) throw new Error(text.err);

  await app.click('.search-panel .ps-btn');
  await app.findByText('.search-panel .ps-option', 'Find & Replace');
  await app.execute(
    "[...document.querySelectorAll('.search-panel .ps-option')].find((e) => e.textContent.includes('Find & Replace')).click(); return true;",
  );
  await app.find('.search-panel input[placeholder="Text to find..."]');
  const replace = await app.executeAsync(
    `const done = arguments[0];
     ${HELPERS}
     (async () => {
       const runs = [];
       const find = document.querySelector('.search-panel input[placeholder="Text to find..."]');
       setField(find, 'the');
       setField(document.querySelector('.search-panel input[placeholder="Replacement text..."]'), 'a');
       for (let i = 0; i < 6; i++) {
         const button = await until(() => [...document.querySelectorAll('.search-panel button')].find((b) => b.textContent.includes('Find matches')));
         performance.clearMarks('tlw-find-matches-answer');
         const t0 = performance.now();
         button.click();
         const position = await until(() => document.querySelector('.search-panel .review .position'));
         const paint = await painted();
         const answer = performance.getEntriesByName('tlw-find-matches-answer')[0].startTime;
         runs.push({ ms: paint - t0, command: answer - t0, paint: paint - answer, position: position.textContent });
         [...document.querySelectorAll('.search-panel button')].find((b) => b.textContent.includes('Stop')).click();
         await tick();
       }
       return runs.slice(1);
     })().then(done, (e) => done({ err: String(e) }));`,
  );
  if (replace.err) throw new Error(replace.err);

  console.log(`machine: ${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log(`text search "the": ${text[0].line}, ${text[0].entries} entries drawn at first`);
  console.log(`  command (press to answer): ${fmt(text.map((r) => r.command))}`);
  console.log(`  answer to painted list:    ${fmt(text.map((r) => r.paint))}`);
  console.log(`find & replace "the" (merging off): ${replace[0].position}`);
  console.log(`  "Find matches" to first review step painted: ${fmt(replace.map((r) => r.ms))}`);
  console.log(`  of which the command (press to answer):  ${fmt(replace.map((r) => r.command))}`);
  console.log(`  and the answer to the painted review step: ${fmt(replace.map((r) => r.paint))}`);
} finally {
  await app.close();
}
