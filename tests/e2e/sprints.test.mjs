// Writing sprints in the real executable: a one-minute sprint started from its page counts down,
// opens the editor, counts typed words, pauses and resumes from the bar and finishes by itself; the
// project file holds its figures; the report shows it and deletes it. A reload during a sprint
// leaves it paused, and the bar's Finish ends it after its question. Screenshots in light and dark
// land in TLW_E2E_SHOTS; with TLW_E2E_BENCH set, the tick and report timings are printed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, sqlite, startApp, until } from './driver.mjs';

const built = existsSync(join(dirname(fileURLToPath(import.meta.url)), '../../frontend/build/index.html'));
const skip = built ? false : 'the front end is not built';
const ENTER = '\uE007';
const shots = process.env.TLW_E2E_SHOTS || '';
const bench = Boolean(process.env.TLW_E2E_BENCH);

const home = freshHome();
const folder = join(home.env.HOME, 'Manuscripts');
const project = join(folder, 'harbour.tlw');
const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
const q = (sql) => sqlite(project, sql);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const base = 'tlw-app://localhost/project/harbour.tlw';

const DARK = {
  '--tlw-bg-warm': '#1c1a18',
  '--tlw-bg': '#26231f',
  '--tlw-paper': '#211e1b',
  '--tlw-bg-sidebar': '#211f1c',
  '--tlw-bg-active': '#34302b',
  '--tlw-text': '#ece7df',
  '--tlw-text-secondary': '#b3aa9e',
  '--tlw-text-muted': '#847c70',
  '--tlw-accent': '#5aa392',
  '--tlw-danger': '#d97770',
  '--tlw-border': '#3a352f',
  '--tlw-border-light': '#2e2a26',
};

async function typeKeys(app, text) {
  const actions = [...text].flatMap((k) => [
    { type: 'keyDown', value: k },
    { type: 'keyUp', value: k },
  ]);
  await app.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await app.call('DELETE', '/actions');
}

async function focusEnd(app) {
  await app.click('.prose-editor');
  await app.execute(
    `const el = document.querySelector('.prose-editor'); el.focus();
     const r = document.createRange(); r.selectNodeContents(el); r.collapse(false);
     const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;`,
  );
}

const text = (app, selector) =>
  app.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent.replace(/\\s+/g, ' ').trim() ?? null`);

async function shot(app, name) {
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await app.screenshot(join(shots, `${name}.png`));
  }
}

async function go(app, path) {
  await app.call('POST', '/url', { url: `${base}${path}` });
}

/** Answers the web view's confirmation box once it is open. */
async function accept(app) {
  await until(() => app.call('GET', '/alert/text').catch(() => null));
  await app.call('POST', '/alert/accept', {});
}

/** Starts a sprint from the sprints page and waits for the editor. */
async function startFromPage(app, minutes, target) {
  await go(app, '/sprints');
  await app.find('#sprint-minutes');
  await app.type('#sprint-minutes', String(minutes));
  if (target !== null) {
    await app.type('#sprint-target', String(target));
  }
  await shot(app, `sprints-page-${minutes}min`);
  await app.execute(
    `window.countdown = [];
     new MutationObserver(() => {
       const t = document.querySelector('.countdown .count')?.textContent;
       if (t && window.countdown.at(-1) !== t) window.countdown.push(t);
     }).observe(document.body, { childList: true, subtree: true, characterData: true });
     return true;`,
  );
  await app.clickText('.setup-card button', 'Start Sprint');
}

describe('writing sprints', { skip }, () => {
  let app;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Harbour${ENTER}`);
    await app.find('.prose-editor');
  });
  after(() => app?.close());

  it('runs a one-minute sprint from its page to its end by itself', async () => {
    await startFromPage(app, 1, 10);
    assert.equal(await text(app, '[data-pace-line]'), 'Pace needed: 10 words/min ~ 1 word every 6.0s');
    await shot(app, 'sprint-countdown-light');
    await app.find('.prose-editor');
    assert.deepEqual(await app.execute('return window.countdown'), ['3', '2', '1', 'GO!']);
    await app.find('.sprint-bar');
    assert.equal(await app.execute("return document.body.classList.contains('has-sprint-bar')"), true);
    await focusEnd(app);
    await typeKeys(app, 'One two three four five ');
    await until(async () => (await text(app, '[data-sprint-words]')) === '5 / 10 words');
    await shot(app, 'sprint-bar-light');

    await app.clickText('.sprint-bar button', 'Pause');
    await app.find('.sprint-bar.paused');
    assert.match(await text(app, '.sprint-bar .left'), /^\d\d:\d\d Paused$/);
    const frozen = await text(app, '[data-sprint-time]');
    await pause(2500);
    assert.equal(await text(app, '[data-sprint-time]'), frozen);
    await until(() => q('SELECT status FROM sprints')[0]?.status === 'paused');
    await app.clickText('.sprint-bar button', 'Resume');
    await until(() => q('SELECT status FROM sprints')[0]?.status === 'running');

    // Words typed while the clock runs out are still counted until the bar goes.
    await until(async () => !(await app.execute("return !!document.querySelector('.sprint-bar')")), 70_000);
    assert.equal(await app.execute("return document.body.classList.contains('has-sprint-bar')"), false);
    const [row] = await until(() => {
      const rows = q('SELECT * FROM sprints');
      return rows[0]?.status === 'completed' ? rows : null;
    });
    // The finishing tick is the first at or after 60 s; a busy machine may run it a second late.
    assert.ok([60, 61].includes(row.actual_seconds), `${row.actual_seconds} s`);
    assert.ok(row.paused_seconds >= 2, `paused ${row.paused_seconds} s`);
    assert.equal(row.words_written, 5);
    assert.deepEqual(JSON.parse(row.pace_samples), { 20: 5 });
    const [chapter] = q('SELECT id, title FROM chapters');
    assert.deepEqual(JSON.parse(row.chapter_breakdown), [{ chapter_id: chapter.id, chapter_title: chapter.title, words: 5 }]);
    assert.equal(row.target_minutes, 1);
    assert.equal(row.target_words, 10);
  });

  it('lists the sprint and shows its report', async () => {
    await go(app, '/sprints');
    await app.find('.sprint-list a');
    const { actual_seconds: active, paused_seconds: paused } = q('SELECT * FROM sprints')[0];
    const duration = active === 60 ? '1m' : `1m ${active - 60}s`;
    const wpm = (5 / (active / 60)).toFixed(1);
    assert.match(await text(app, '.sprint-list a'), new RegExp(`^Today · .+ ${duration} 5 words ${wpm} wpm$`, 'u'));
    await app.click('.sprint-list a');
    await app.find('.cards');
    assert.match(await text(app, '.report-header'), /Completed 1-minute sprint target 10 words$/);
    const cards = await app.execute(
      "return [...document.querySelectorAll('.cards .stat-card')].map((c) => c.textContent.replace(/\\s+/g, ' ').trim())",
    );
    assert.deepEqual(cards, [
      'Words Written 5 50% of 10 target',
      `Avg WPM ${wpm}`,
      'Peak WPM 15',
      `Active Time ${duration}`,
      `Paused ${paused}s`,
      'Goal WPM 10.0',
    ]);
    assert.equal(await app.execute("return document.querySelectorAll('canvas').length"), 2);
    assert.match(await text(app, '.chapters'), /^Chapter 1 5$/);
    await shot(app, 'sprint-report-light');
    await app.execute("const f = document.querySelector('.frame-content'); f.scrollTop = f.scrollHeight; return true;");
    await shot(app, 'sprint-report-end-light');
  });

  it('leaves a sprint paused after a reload and finishes it from the bar', async () => {
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, themeOverrides: DARK }));
    if (bench) {
      // Times each tick of the store and the bar's update after it.
      await go(app, '/sprints');
      await app.find('#sprint-minutes');
      await app.execute(
        `const plain = window.setInterval;
         window.tickMs = [];
         window.setInterval = (fn, ms, ...rest) => ms !== 500 ? plain(fn, ms, ...rest) : plain((window.sprintTick = fn) && (() => {
           const t0 = performance.now();
           fn();
           queueMicrotask(() => window.tickMs.push(performance.now() - t0));
         }), ms, ...rest);
         return true;`,
      );
      await app.type('#sprint-minutes', '5');
      await app.clickText('.setup-card button', 'Start Sprint');
    } else {
      await startFromPage(app, 5, null);
    }
    await app.find('.prose-editor');
    await app.find('.sprint-bar');
    await focusEnd(app);
    await typeKeys(app, 'Gulls cried ');
    await until(async () => (await text(app, '[data-sprint-words]')) === '2 words');
    await pause(1500);
    if (bench) {
      await pause(8000);
      const ticks = await app.execute('return window.tickMs');
      ticks.sort((a, b) => a - b);
      // The page's clock is coarse (whole milliseconds), so the mean of many ticks is the figure.
      const mean = ticks.reduce((a, b) => a + b, 0) / ticks.length;
      console.log(`[bench] sprint tick: ${ticks.length} ticks, mean ${mean.toFixed(3)} ms, max ${ticks.at(-1).toFixed(3)} ms`);
      // A burst of 500 ticks, each with the bar's update after it, for a figure finer than the clock.
      const burst = await app.executeAsync(
        `const done = arguments[0];
         (async () => {
           const t0 = performance.now();
           for (let i = 0; i < 500; i++) {
             window.sprintTick();
             await Promise.resolve();
           }
           done((performance.now() - t0) / 500);
         })();`,
      );
      console.log(`[bench] sprint tick in a burst of 500: ${burst.toFixed(3)} ms each`);
    }
    await shot(app, 'sprint-bar-dark');

    // The words of the current 20-second window reach the file as the page goes.
    await go(app, '');
    await app.find('.sprint-bar.paused');
    assert.equal(await text(app, '[data-sprint-words]'), '2 words');
    assert.equal(q('SELECT status FROM sprints WHERE id = 2')[0].status, 'paused');
    await app.clickText('.sprint-bar button', 'Finish');
    await accept(app);
    await until(async () => !(await app.execute("return !!document.querySelector('.sprint-bar')")));
    await until(() => q('SELECT status FROM sprints WHERE id = 2')[0].status === 'completed');
    assert.equal(q('SELECT words_written FROM sprints WHERE id = 2')[0].words_written, 2);
  });

  it('deletes a sprint from its report', async () => {
    await go(app, '/sprints/1');
    await app.find('.cards');
    await shot(app, 'sprint-report-dark');
    await go(app, '/sprints');
    await app.find('.sprint-list a');
    await shot(app, 'sprints-page-dark');
    await go(app, '/sprints/1');
    await app.find('.cards');
    await app.click('button[title="Delete this sprint"]');
    await accept(app);
    await app.find('.sprint-list');
    assert.deepEqual(q('SELECT id FROM sprints'), [{ id: 2 }]);
    assert.equal(await app.execute("return document.querySelectorAll('.sprint-list li').length"), 1);
  });

  it('explains report addresses that name no sprint', async () => {
    await go(app, '/sprints/99');
    await app.findByText('[data-report-error]', 'Could not load sprint: Query returned no rows');
    await go(app, '/sprints/abc');
    await app.findByText('[data-report-error]', 'Sprint not found.');
  });

  it('paints the report of a one-hour sprint', { skip: !bench }, async () => {
    const samples = Object.fromEntries(Array.from({ length: 180 }, (_, i) => [String((i + 1) * 20), 5 + (i % 7)]));
    const words = Object.values(samples).reduce((a, b) => a + b, 0);
    const made = await app.bridge(
      `async (t, samples, words) => {
         const id = await t.invoke('create_sprint', { targetMinutes: 60, targetWords: 1500 });
         await t.invoke('start_sprint', { id });
         await t.invoke('finalize_sprint', { id, finalStatus: 'completed', wordsWritten: words, actualSeconds: 3600,
           pausedSeconds: 0, paceSamples: samples, chapterBreakdown: '[{"chapter_id":1,"chapter_title":"Chapter 1","words":' + words + '}]' });
         return id;
       }`,
      [JSON.stringify(samples), words],
    );
    const times = [];
    for (let i = 0; i < 5; i++) {
      await go(app, '/sprints');
      await app.find('.sprint-list a');
      await app.execute(
        `window.clickedAt = 0;
         document.addEventListener('click', () => (window.clickedAt = performance.now()), { capture: true, once: true });
         return true;`,
      );
      await app.click(`.sprint-list a[href$="/sprints/${made.ok}"]`);
      const painted = await app.waitFor(
        `const m = performance.getEntriesByName('tlw-sprint-charts').at(-1);
         return m && window.clickedAt ? m.startTime + m.duration - window.clickedAt : null;`,
      );
      times.push(painted);
    }
    times.sort((a, b) => a - b);
    console.log(`[bench] one-hour report painted ${times[2].toFixed(1)} ms after the click (median of 5; ${times.map((t) => t.toFixed(1)).join(', ')})`);
  });
});
