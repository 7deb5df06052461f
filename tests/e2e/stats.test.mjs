// The writing statistics page in the real executable over rows planted with sqlite3: the cards
// under either metric, the metric kept in the project and chosen again on reopening, a day chosen
// in the calendar with its hourly summary, and screenshots in the light and dark themes.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DARK_THEME as DARK, projectHome, shotsDir as shots, skipWithoutFrontend as skip, sqlite, startApp, until } from './driver.mjs';

const { home, folder, project, settingsFile, write, writeSettings } = projectHome('ledger.tlw');
const STATS = 'tlw-app://localhost/project/ledger.tlw/stats';

const pad = (n) => String(n).padStart(2, '0');
const local = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const daysAgo = (n) => {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - n, 12);
};
const [today, yesterday] = [local(daysAgo(0)), local(daysAgo(1))];

describe('writing statistics', { skip }, () => {
  let app;

  const cards = () =>
    app.execute("return [...document.querySelectorAll('.card-tlw')].map((c) => c.querySelector('.label').textContent.trim() + ' ' + c.querySelector('.value').textContent.trim())");

  async function openStats() {
    await app.call('POST', '/url', { url: STATS });
    await app.find('.card-tlw');
  }

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.newManuscript('Ledger');
    const days = [
      [0, -50, 100, 42],
      [1, 500, 600, 20],
      [2, 700, 800, 30],
      [3, 300, 400, 10],
      [400, 900, 950, 5],
    ];
    write(
      'DELETE FROM daily_stats; INSERT INTO daily_stats (date, net_words, words_typed, active_minutes) VALUES ' +
        days.map(([n, net, typed, min]) => `('${local(daysAgo(n))}', ${net}, ${typed}, ${min})`).join(', ') +
        `; DELETE FROM writing_activity; INSERT INTO writing_activity (timestamp, words_delta) VALUES
         ('${yesterday}T09:05:00', 300), ('${yesterday}T09:40:00', -100),
         ('${yesterday}T14:10:00', 500), ('${yesterday}T14:20:00', -500);
         INSERT INTO writing_activity (timestamp, manuscript_words) VALUES ` +
        Array.from({ length: 12 }, (_, i) => `('${local(daysAgo(14 - i))}T20:00:00', ${(i + 1) * 1700})`).join(', ') +
        ';',
    );
    await openStats();
  });
  after(() => app?.close());

  it('shows the cards under net change', async () => {
    assert.deepEqual(await cards(), [
      'Words Today -50',
      'Day Streak 3',
      'Minutes Active 42',
      `Avg Words/Day ${Math.round(2350 / 4)}`,
      'Best Day 900',
      'Days Writing 4',
    ]);
    assert.equal(await app.execute("return document.querySelector('.goal-text').textContent.trim()"), '-5% of goal');
    assert.equal(await app.execute("return document.querySelector('.metric-group .active').textContent.trim()"), 'Net Change');
  });

  it('switches to words typed, stores it and chooses it again on reopening', async () => {
    await app.clickText('.metric-group button', 'Words Typed');
    await app.findByText('.card-tlw .label', 'Typed Today');
    assert.deepEqual((await cards()).slice(0, 2), ['Typed Today 100', 'Day Streak 4']);
    const stored = () => sqlite(project, "SELECT value FROM project_settings WHERE key = 'stats_metric'")[0]?.value;
    await until(() => stored() === 'typed');
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/ledger.tlw/kanban' });
    await app.find('.layout-shell');
    await openStats();
    await app.findByText('.card-tlw .label', 'Typed Today');
    assert.equal(await app.execute("return document.querySelector('.metric-group .active').textContent.trim()"), 'Words Typed');
  });

  it('draws the calendar at the device pixel ratio and opens a chosen day with its hours', async () => {
    await app.restingRect('canvas.calendar');
    const canvas = await app.execute(
      "const c = document.querySelector('canvas.calendar'); const r = c.getBoundingClientRect(); return { w: c.width, cssW: r.width, x: r.left, y: r.top, ratio: devicePixelRatio };",
    );
    assert.equal(canvas.w, Math.round(canvas.cssW * canvas.ratio));
    // The cell of yesterday: its week column from the Sunday on or before 1 January, its weekday row.
    const y = daysAgo(1);
    if (y.getFullYear() !== new Date().getFullYear()) {
      await app.click('button[aria-label="Previous year"]');
    }
    const jan1 = new Date(y.getFullYear(), 0, 1, 12);
    const start = new Date(y.getFullYear(), 0, 1 - jan1.getDay(), 12);
    const col = Math.floor(Math.round((y - start) / 86_400_000) / 7);
    const px = Math.round(canvas.x + 40 + col * 21 + 9);
    const py = Math.round(canvas.y + 25 + y.getDay() * 21 + 9);
    await app.call('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: px, y: py },
        { type: 'pause', duration: 100 },
      ] }],
    });
    assert.match(await app.waitFor("return document.querySelector('.cal-tooltip')?.textContent.trim()"), /: 600 words$/);
    await app.call('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      ] }],
    });
    await app.call('DELETE', '/actions');
    const line = await app.waitFor("return document.querySelector('.day-summary')?.textContent.replace(/\\s+/g, ' ').trim()");
    assert.equal(line, '200 net words · +800 added · -600 deleted · 2 active hours');
    const heading = await app.execute("return document.querySelector('.day-detail h2').textContent");
    assert.match(heading, new RegExp(`${y.getDate()}, ${y.getFullYear()}$`));
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await app.settled();
      await app.screenshot(join(shots, 'stats-light.png'));
      await app.execute("document.querySelector('.frame-content').scrollTop = 10000; return true;");
      await app.settled();
      await app.screenshot(join(shots, 'stats-light-charts.png'));
    }
  });

  it('draws in the dark theme’s colours', async () => {
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, themePreset: 'dark', themeOverrides: DARK }));
    await openStats();
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    // 1 January (empty unless it is one of the planted last four days) is filled with the theme's
    // light border colour.
    const jan1 = new Date(new Date().getFullYear(), 0, 1, 12);
    if (daysAgo(0) - jan1 > 4 * 86_400_000) {
      const pixel = await app.execute(
        `const c = document.querySelector('canvas.calendar'); const r = devicePixelRatio;
         const d = c.getContext('2d').getImageData(Math.round((40 + 9) * r), Math.round((25 + arguments[0] * 21 + 9) * r), 1, 1).data;
         return [d[0], d[1], d[2]];`,
        [jan1.getDay()],
      );
      assert.deepEqual(pixel, [0x2e, 0x2a, 0x26]);
    }
    if (shots) {
      await app.settled();
      await app.screenshot(join(shots, 'stats-dark.png'));
      await app.execute("document.querySelector('.frame-content').scrollTop = 10000; return true;");
      await app.settled();
      await app.screenshot(join(shots, 'stats-dark-charts.png'));
    }
  });
});
