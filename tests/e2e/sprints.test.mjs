// Writing sprints in the real executable: a one-minute sprint started from its page counts down,
// opens the editor, counts typed words, pauses and resumes from the bar and finishes by itself; the
// project file holds its figures; the report shows it and deletes it. A reload during a sprint
// leaves it paused, and the bar's Finish ends it at once. No path asks through the web view's own
// dialogs. Screenshots in light and dark land in TLW_E2E_SHOTS; with TLW_E2E_BENCH set, the tick
// and report timings are printed.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { DARK_THEME, projectHome, skipWithoutFrontend as skip, startApp, until } from './driver.mjs';

const bench = Boolean(process.env.TLW_E2E_BENCH);

const { home, q, writeSettings } = projectHome('harbour.tlw');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const base = 'tlw-app://localhost/project/harbour.tlw';
/** The sprint's clock ticks twice a second. */
const TICK_MS = 500;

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

async function go(app, path) {
  await app.call('POST', '/url', { url: `${base}${path}` });
}



/** Starts a sprint from the sprints page (on the page's test clock) and waits for the editor. */
async function startFromPage(app, minutes, target) {
  await go(app, '/sprints');
  await app.find('#sprint-minutes');
  await app.installClock();
  await app.type('#sprint-minutes', String(minutes));
  if (target !== null) {
    await app.type('#sprint-target', String(target));
  }
  await app.shot(`sprints-page-${minutes}min`);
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
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Harbour');
  });
  after(() => app?.close());

  it('runs a one-minute sprint from its page to its end by itself', async () => {
    await startFromPage(app, 1, 10);
    assert.equal(await text(app, '[data-pace-line]'), 'Pace needed: 10 words/min ~ 1 word every 6.0s');
    await app.shot('sprint-countdown-light');
    await app.find('.prose-editor');
    assert.deepEqual(await app.execute('return window.countdown'), ['3', '2', '1', 'GO!']);
    await app.find('.sprint-bar');
    assert.equal(await app.execute("return document.body.classList.contains('has-sprint-bar')"), true);
    await focusEnd(app);
    await typeKeys(app, 'One two three four five ');
    await until(async () => (await text(app, '[data-sprint-words]')) === '5 / 10 words');
    await app.shot('sprint-bar-light');

    await app.clickText('.sprint-bar button', 'Pause');
    await app.find('.sprint-bar.paused');
    assert.match(await text(app, '.sprint-bar .left'), /^\d\d:\d\d Paused$/);
    const frozen = await text(app, '[data-sprint-time]');
    // Two and a half seconds pass on the page's clock; a tick after that still shows the same time.
    await app.advanceClock(2500, { interval: TICK_MS });
    assert.equal(await text(app, '[data-sprint-time]'), frozen);
    await until(() => q('SELECT status FROM sprints')[0]?.status === 'paused');
    await app.clickText('.sprint-bar button', 'Resume');
    await until(() => q('SELECT status FROM sprints')[0]?.status === 'running');

    // The clock stops half a second before the end, for a tick, then moves on to the end; the sprint
    // runs out by itself at its next tick. Words typed while the clock runs out are still counted
    // until the bar goes.
    const { started_at: startedAt, paused_seconds: pausedSeconds } = q('SELECT started_at, paused_seconds FROM sprints')[0];
    await app.setClock(startedAt + pausedSeconds * 1000 + 59_500);
    await app.advanceClock(0, { interval: TICK_MS });
    assert.equal(await text(app, '[data-sprint-time]'), '00:01');
    await app.advanceClock(500);
    await until(async () => !(await app.execute("return !!document.querySelector('.sprint-bar')")));
    assert.equal(await app.execute("return document.body.classList.contains('has-sprint-bar')"), false);
    const [row] = await until(() => {
      const rows = q('SELECT * FROM sprints');
      return rows[0]?.status === 'completed' ? rows : null;
    });
    // The finishing tick is the first at or after 60 s; on the stopped clock it is never late.
    assert.equal(row.actual_seconds, 60);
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
    await app.shot('sprint-report-light');
    await app.execute("const f = document.querySelector('.frame-content'); f.scrollTop = f.scrollHeight; return true;");
    await app.shot('sprint-report-end-light');
  });

  it('leaves a sprint paused after a reload and finishes it from the bar', async () => {
    writeSettings({ themeOverrides: DARK_THEME });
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
    // The sprint has run a while when the page goes.
    await until(async () => (await text(app, '[data-sprint-time]')) !== '05:00');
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
    await app.shot('sprint-bar-dark');

    // The words of the current 20-second window reach the file as the page goes.
    await go(app, '');
    await app.find('.sprint-bar.paused');
    assert.equal(await text(app, '[data-sprint-words]'), '2 words');
    assert.equal(q('SELECT status FROM sprints WHERE id = 2')[0].status, 'paused');
    await app.watchWebDialogs();
    // Finish ends the sprint at once, without a question.
    await app.clickText('.sprint-bar button', 'Finish');
    await until(async () => !(await app.execute("return !!document.querySelector('.sprint-bar')")));
    await until(() => q('SELECT status FROM sprints WHERE id = 2')[0].status === 'completed');
    assert.equal(q('SELECT words_written FROM sprints WHERE id = 2')[0].words_written, 2);
    assert.deepEqual(await app.webDialogs(), []);
  });

  it('deletes a sprint from its report', async () => {
    await go(app, '/sprints/1');
    await app.find('.cards');
    await app.shot('sprint-report-dark');
    await go(app, '/sprints');
    await app.find('.sprint-list a');
    await app.shot('sprints-page-dark');
    await go(app, '/sprints/1');
    await app.find('.cards');
    await app.watchWebDialogs();
    await app.click('button[title="Delete this sprint"]');
    await app.findByText('.modal-box', 'Delete this sprint? This cannot be undone.');
    await app.shot('sprint-delete-question-dark');
    await app.clickText('.modal-box button', 'Delete');
    await app.find('.sprint-list');
    // The question came from the app's own modal, not the web view's box.
    assert.deepEqual(await app.webDialogs(), []);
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
