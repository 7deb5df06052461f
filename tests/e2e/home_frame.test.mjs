// The author's first screens in the real executable: the home page from a fresh data directory,
// a project opened into its frame, the chapters sidebar, the series manager, the relay of
// "navigate-to-position", the card order across a restart and the deletion of a project. Every
// change is confirmed in the project file with sqlite3. Screenshots land in TLW_E2E_SHOTS (or the
// run's temporary folder) for a look by eye.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { DARK_THEME, ENTER, freshHome, skipWithoutFrontend as skip, sqlite, startApp } from './driver.mjs';

/** Polls `read` until it gives `expected`; fails with the last value read. */
async function until(read, expected, timeoutMs = 20_000) {
  const start = Date.now();
  let value;
  while ((value = read()) !== expected && Date.now() - start < timeoutMs) {
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(value, expected);
}

describe('home page and project frame', { skip }, () => {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const project = join(folder, 'cafe-noir.tlw');
  const shots = process.env.TLW_E2E_SHOTS || join(home.root, 'shots');
  const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  let app;
  const q = (sql) => sqlite(project, sql);
  const shot = (name) => app.screenshot(join(shots, `${name}.png`));
  const path = () => app.execute('return decodeURIComponent(location.pathname);');
  const script = (answers) => app.bridge('(t, a) => t.invoke("test_dialog_script", { answers: a })', [answers]);
  const setupCentred = () =>
    app.waitFor(
      "const r = document.querySelector('.setup-box')?.getBoundingClientRect(); return !!r && r.width > 0 && Math.abs((r.left + r.right) / 2 - innerWidth / 2) < 2 && Math.abs((r.top + r.bottom) / 2 - innerHeight / 2) < 2;",
    );
  const chapterRow = (title) =>
    app.execute(
      `return [...document.querySelectorAll('.chapters-sidebar li.chapter-row')].find((r) => r.querySelector('.title').textContent === ${JSON.stringify(title)})?.dataset.chapterId;`,
    );

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(shots, { recursive: true });
    app = await startApp({ env: home.env });
  });
  after(() => app?.close());

  it('starts on the setup screen and takes the folder from the dialog', async () => {
    assert.equal(await app.waitFor("return document.querySelector('.home-shell h1')?.textContent"), 'Tallowby');
    assert.match(await app.execute("return document.querySelector('.setup').textContent"), /Total Literary Workspace/);
    await app.findByText('.setup .hint', "An empty folder that's dedicated to your manuscripts works best!");
    await setupCentred();
    await app.settled();
    await shot('setup-light');
    assert.ok(!(await script([{ paths: [folder] }])).err);
    await app.clickText('button', 'Choose Folder');
    await app.findByText('.empty', 'No manuscripts yet.');
    await until(() => existsSync(settingsFile) && JSON.parse(readFileSync(settingsFile, 'utf8')).projectsDir, folder);
    const requests = await app.bridge('(t) => t.invoke("test_dialog_requests")');
    assert.deepEqual(
      { title: requests.ok.at(-1).title, directory: requests.ok.at(-1).directory },
      { title: 'Choose where to store your projects', directory: true },
    );
  });

  it('creates a project whose title has accents and opens it in the frame', async () => {
    await app.watchWebDialogs();
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Café Noir${ENTER}`);
    // The book carries the name as typed; only the file takes its slug.
    await app.waitFor("return document.querySelector('.project-title')?.textContent === 'Café Noir'");
    assert.equal(await path(), '/project/cafe-noir.tlw');
    await app.waitFor("return document.querySelector('.chapters-sidebar .title')?.textContent === 'Chapter 1'");
    assert.deepEqual(q('SELECT title FROM books'), [{ title: 'Café Noir' }]);
    assert.deepEqual(await app.webDialogs(), []);
  });

  it('adds chapters and reorders them by dragging', async () => {
    await app.click('button[title="Add chapter"]');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 2");
    await app.click('button[title="Add chapter"]');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 3");
    const third = await chapterRow('Chapter 3');
    const first = await chapterRow('Chapter 1');
    // The new rows done sliding in before the mouse goes down.
    const [from, to] = [`li[data-chapter-id="${third}"] .handle`, `li[data-chapter-id="${first}"] .handle`];
    await app.atRest([from, to]);
    await app.drag(from, to, { offsetY: -8 });
    await app.waitFor(
      "return [...document.querySelectorAll('.chapters-sidebar .title')].map((e) => e.textContent).join() === 'Chapter 3,Chapter 1,Chapter 2'",
    );
    await until(() => q('SELECT title FROM chapters WHERE deleted = 0 ORDER BY sort_order').map((r) => r.title).join(), 'Chapter 3,Chapter 1,Chapter 2');
  });

  it('bins a chapter and restores it', async () => {
    await app.watchWebDialogs();
    const id = await chapterRow('Chapter 2');
    await app.click(`li[data-chapter-id="${id}"] button[title="Chapter settings"]`);
    await app.clickText('.modal-box button', 'Delete chapter');
    await app.clickText('.modal-box button', 'Yes, delete');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 2");
    assert.deepEqual(q(`SELECT deleted FROM chapters WHERE id = ${id}`), [{ deleted: 1 }]);
    await app.click('button[title="Show deleted chapters"]');
    await app.clickText('.modal-box button', 'Restore');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 3");
    assert.deepEqual(q(`SELECT deleted FROM chapters WHERE id = ${id}`), [{ deleted: 0 }]);
    await app.click('.modal-box button[title="Close"]');
    assert.deepEqual(await app.webDialogs(), []);
  });

  it('a dialog opened from the keyboard takes the focus, keeps Tab inside and gives it back', async () => {
    const TAB = '\uE004';
    const SHIFT = '\uE008';
    const ESCAPE = '\uE00C';
    const shiftTab = async () => {
      await app.call('POST', '/actions', {
        actions: [{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value: SHIFT }, { type: 'keyDown', value: TAB }, { type: 'keyUp', value: TAB }, { type: 'keyUp', value: SHIFT }] }],
      });
      await app.call('DELETE', '/actions');
    };
    const focused = () =>
      app.execute(
        `const a = document.activeElement;
         return { inDialog: !!a?.closest('.modal-box'), settings: !!a?.matches(arguments[0]), text: a?.getAttribute('placeholder') ?? a?.textContent.trim() ?? '' };`,
        [settings],
      );
    const id = await chapterRow('Chapter 1');
    const settings = `li[data-chapter-id="${id}"] button[title="Chapter settings"]`;
    // From the chapter's title, Tab to its settings button and press Enter.
    await app.execute(`document.querySelector('li[data-chapter-id="${id}"] button.select').focus()`);
    for (let i = 0; i < 4 && !(await focused()).settings; i++) {
      await app.keys(TAB);
    }
    assert.equal((await focused()).settings, true);
    await app.keys(ENTER);
    await app.findByText('.modal-box h2', 'Chapter Settings');
    await app.waitFor("return !!document.activeElement?.closest('.modal-box')");
    assert.deepEqual(await focused(), { inDialog: true, settings: false, text: 'Chapter title' });
    await app.settled();
    await shot('chapter-settings-focused');
    // Tab and Shift+Tab go round the dialog's own controls, past both ends.
    const seen = new Set();
    for (let i = 0; i < 12; i++) {
      await app.keys(TAB);
      const f = await focused();
      assert.equal(f.inDialog, true, `Tab ${i + 1} stays in the dialog (at "${f.text}")`);
      seen.add(f.text);
    }
    assert.ok(seen.has('Chapter title') && seen.has('Save (Ctrl+S)'), [...seen].join(' | '));
    for (let i = 0; i < 12; i++) {
      await shiftTab();
      assert.equal((await focused()).inDialog, true, `Shift+Tab ${i + 1} stays in the dialog`);
    }
    await app.keys(ESCAPE);
    await app.waitFor("return !document.querySelector('.modal-box')");
    await app.waitFor(`return document.activeElement === document.querySelector(${JSON.stringify(settings)})`);
  });

  it('gives a chapter an image through the file picker and excludes it from numbering', async () => {
    const png = join(home.root, 'chapter.png');
    execFileSync('convert', ['-size', '40x30', 'xc:#2d6a5e', png]);
    const id = await chapterRow('Chapter 1');
    await app.click(`li[data-chapter-id="${id}"] button[title="Chapter settings"]`);
    await app.type('.modal-box input[type="file"]', png, { append: true });
    await app.waitFor("return document.querySelector('.modal-box img.preview')?.complete");
    await app.click('.modal-box input[type="checkbox"]');
    await app.type('.modal-box input[placeholder="Chapter title"]', '  Prologue  ');
    await app.clickText('.modal-box button', 'Save (Ctrl+S)');
    await app.waitFor("return !document.querySelector('.modal-box')");
    const [row] = q(`SELECT title, chapter_image_id, exclude_from_numbering, use_title_as_number FROM chapters WHERE id = ${id}`);
    assert.equal(row.title, 'Prologue');
    assert.ok(row.chapter_image_id > 0);
    assert.equal(row.exclude_from_numbering, 1);
    assert.equal(row.use_title_as_number, 0);
  });

  it('manages the series: adds, switches, renames and deletes books', async () => {
    await app.click('button.book-switcher');
    await app.clickText('.dropdown-tlw button', 'Manage series…');
    await app.findByText('.modal-box h2', 'Manage series');
    await app.findByText('.modal-box .hint', 'Adding a second book turns this manuscript into a series.');
    assert.equal(await app.execute("return document.querySelector('button[title=\"Delete book\"]').disabled"), true);
    await app.type('input[placeholder="Title of the next book…"]', 'Second Book');
    assert.equal(await app.execute("return [...document.querySelectorAll('.modal-box button')].find((b) => b.textContent.trim() === 'Add book').disabled"), true);
    await app.type('input[placeholder="Name of the series…"]', 'The Noir Cycle');
    await app.clickText('.modal-box button', 'Add book');
    await app.waitFor("return document.querySelectorAll('.modal-box .book-row').length === 2");
    await app.findByText('.toast-item', '"Second Book" added to your series');
    assert.deepEqual(q("SELECT value FROM project_settings WHERE key = 'series_title'"), [{ value: 'The Noir Cycle' }]);
    const second = q("SELECT id FROM books WHERE title = 'Second Book'")[0].id;
    assert.deepEqual(q("SELECT value FROM project_settings WHERE key = 'active_book_id'"), [{ value: String(second) }]);
    // The new book is active: the sidebar shows its list, which starts with one chapter.
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 1");
    await shot('series-dialog');

    await app.clickText('.modal-box button.book', 'Café Noir');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 3");
    await app.clickText('.modal-box button.book', 'Second Book');
    await app.waitFor("return document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 1");

    const renameOf = (title) =>
      app.execute(
        `const row = [...document.querySelectorAll('.modal-box .book-row')].find((r) => r.textContent.includes(${JSON.stringify(title)})); row.querySelector('button[title="Rename"]').click(); return true;`,
      );
    await renameOf('Second Book');
    // The field opens focused with its text selected: typing replaces it.
    await app.waitFor("return document.activeElement?.classList.contains('rename')");
    await app.keys(`Book Two${ENTER}`);
    await app.findByText('.modal-box .book-row', 'Book Two');
    assert.deepEqual(q(`SELECT title FROM books WHERE id = ${second}`), [{ title: 'Book Two' }]);
    await app.findByText('button.book-switcher', 'Book Two');
    // The frame names the active book, and follows its renaming.
    await app.findByText('.project-title', 'Book Two');

    await app.type('input[placeholder="Title of the next book…"]', `Doomed${ENTER}`);
    await app.waitFor("return document.querySelectorAll('.modal-box .book-row').length === 3");
    await app.execute(
      `const row = [...document.querySelectorAll('.modal-box .book-row')].find((r) => r.textContent.includes('Doomed')); row.querySelector('button[title="Delete book"]').click(); return true;`,
    );
    await app.findByText('.modal-box .confirm', 'This permanently deletes');
    await app.type('.modal-box .confirm input', 'DELETE');
    await app.clickText('.modal-box .confirm button', 'Delete');
    await app.waitFor("return document.querySelectorAll('.modal-box .book-row').length === 2");
    await app.findByText('.toast-item', '"Doomed" deleted');
    assert.deepEqual(q('SELECT title FROM books ORDER BY sort_order, id').map((r) => r.title), ['Café Noir', 'Book Two']);
    await app.clickText('.modal-box footer button', 'Close');
    await app.waitFor("return !document.querySelector('.modal-box')");
  });

  it('brings the frame back to the editor on "navigate-to-position" from another window', async () => {
    await app.clickText('.nav-tabs-tlw a', 'Kanban');
    await app.waitFor("return location.pathname.endsWith('/kanban')");
    await app.execute(
      "window.__seen = null; window.addEventListener('tlw-navigate-to-position', (e) => { window.__seen = { path: location.pathname, detail: e.detail }; }); return true;",
    );
    const main = (await app.windowHandles())[0];
    assert.ok(!(await app.bridge("(t) => t.openWindow('stats-' + Date.now(), { url: '/', title: 'Second' })")).err);
    let handles = [];
    while (handles.length < 2) {
      handles = await app.windowHandles();
    }
    await app.switchTo(handles.find((h) => h !== main));
    await app.waitFor('return !!window.__TLW__');
    const payload = { chapterId: 1, searchText: 'noir', charPosition: 12 };
    assert.ok(!(await app.bridge("(t, p) => t.emitTo('main', 'navigate-to-position', p)", [payload])).err);
    await app.switchTo(main);
    const seen = await app.waitFor('return window.__seen');
    assert.deepEqual(seen, { path: '/project/cafe-noir.tlw', detail: payload });
  });

  it('switches to the compact menu in a narrow window', async () => {
    await app.setSize(1500, 900);
    await app.waitFor("return !!document.querySelector('.nav-tabs-tlw')");
    await shot('frame-wide');
    await app.setSize(1100, 900);
    await app.waitFor("return !document.querySelector('.nav-tabs-tlw') && !!document.querySelector('button[title=\"Menu\"]')");
    await app.click('button[title="Menu"]');
    await app.click('.stacked button[aria-expanded]');
    await app.findByText('.stacked .book-list', 'Manage series…');
    await shot('frame-compact');
    await app.click('button[title="Close menu"]');
    await app.setSize(1500, 900);
  });

  it('shows the series on the home card and keeps the card order across a restart', async () => {
    await app.clickText('a', 'Manuscripts');
    const card = await app.findByText('.project-card .name', 'The Noir Cycle');
    assert.ok(card);
    assert.equal(await app.execute("return !!document.querySelector('.series-mark[title=\"Series — multiple books\"]')"), true);
    await app.clickText('button', '+ New Manuscript');
    await app.type('input[placeholder="Untitled manuscript..."]', `Alpha${ENTER}`);
    await app.waitFor("return document.querySelector('.project-title')?.textContent === 'Alpha'");
    await app.clickText('a', 'Manuscripts');
    await app.findByText('.project-card .name', 'The Noir Cycle');
    await app.waitFor("return document.querySelectorAll('.project-card').length === 2");
    const names = () => app.execute("return [...document.querySelectorAll('.project-card .file')].map((e) => e.textContent);");
    assert.deepEqual(await names(), ['alpha.tlw', 'cafe-noir.tlw']);
    await app.drag('.cards li:nth-child(2) .handle', '.cards li:nth-child(1) .handle', { offsetY: -10 });
    await app.waitFor("return document.querySelector('.project-card .file').textContent === 'cafe-noir.tlw'");
    await until(() => JSON.stringify(JSON.parse(readFileSync(settingsFile, 'utf8')).projectOrder), '["cafe-noir.tlw","alpha.tlw"]');
    await shot('home-projects');
    await app.clickText('.home-sidebar button', 'Settings');
    await app.findByText('.view h1', 'Settings');
    await shot('home-settings');

    await app.close();
    app = await startApp({ env: home.env });
    await app.waitFor("return document.querySelectorAll('.project-card').length === 2");
    assert.deepEqual(await names(), ['cafe-noir.tlw', 'alpha.tlw']);
  });

  it('deletes a project once "DELETE" is typed, and says why while another window holds it', async () => {
    const alpha = join(folder, 'alpha.tlw');
    // flock(1) -n answers 1 while any process holds the file: the window closed before the restart
    // may still be letting go of it, which on a loaded machine with a cold cache took over 30 s.
    const held = () => spawnSync('flock', ['-n', alpha, 'true']).status;
    await until(held, 0, 120_000);
    // Another process holds it, as another window of the application would (-o: the lock stays
    // with flock itself, so killing its group lets go).
    const holder = spawn('flock', ['-o', alpha, 'sleep', '600'], { stdio: 'ignore', detached: true });
    try {
      await until(held, 1);
      await app.execute(
        "[...document.querySelectorAll('.project-card')].find((c) => c.textContent.includes('alpha.tlw')).querySelector('button[title=\"Delete\"]').click(); return true;",
      );
      await app.findByText('.modal-box', 'This will permanently delete "alpha"');
      await app.type('#delete-confirm', 'delete ');
      assert.equal(await app.execute("return [...document.querySelectorAll('.modal-box button')].find((b) => b.textContent === 'Delete project').disabled"), true);
      await app.type('#delete-confirm', 'DELETE');
      await app.clickText('.modal-box button', 'Delete project');
      await app.findByText('.modal-box .error', 'This project is open in another window of Tallowby');
      assert.equal(existsSync(alpha), true);
    } finally {
      process.kill(-holder.pid);
    }
    await until(held, 0, 30_000);
    await app.clickText('.modal-box button', 'Delete project');
    await app.waitFor("return document.querySelectorAll('.project-card').length === 1 && !document.querySelector('.modal-box')");
    assert.equal(existsSync(alpha), false);
    assert.equal(existsSync(project), true);
  });

  it('ends a stale, unsafe or damaged route on the frame error with a link home, creating nothing', async () => {
    // A file that is no database keeps its card, without cover or title.
    writeFileSync(join(folder, 'junk.tlw'), 'not a database');
    await app.clickText('button', 'Refresh');
    await app.findByText('.project-card .name', 'junk');
    for (const name of ['missing.tlw', '..%2Fescape.tlw', 'notes.txt', 'junk.tlw']) {
      await app.call('POST', '/url', { url: `tlw-app://localhost/project/${name}` });
      const text = await app.waitFor("return document.querySelector('.frame-status .error')?.textContent");
      assert.ok(text.length > 0, name);
      assert.equal(await app.execute("return document.querySelector('.frame-status a').getAttribute('href')"), '/');
    }
    assert.equal(existsSync(join(folder, 'missing.tlw')), false);
  });
});

describe('the themes view', { skip }, () => {
  const home = freshHome();
  const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  const readSettings = () => JSON.parse(readFileSync(settingsFile, 'utf8'));
  let app;

  before(async () => {
    const folder = join(home.env.HOME, 'Manuscripts');
    mkdirSync(folder, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder }));
    app = await startApp({ env: home.env });
    await app.clickText('.home-sidebar button', 'Themes');
    await app.findByText('.view h1', 'Themes');
  });
  after(() => app?.close());

  it('chooses "Dark", and a new window opens dark', async () => {
    await app.clickText('.choice', 'Dark');
    await until(() => readSettings().themePreset, 'dark');
    assert.equal(readSettings().themeOverrides['--tlw-bg-warm'], '#1c1a18');
    assert.equal(await app.execute('return getComputedStyle(document.body).backgroundColor'), 'rgb(28, 26, 24)');
    // Native controls are drawn for a dark page, and the light tints are dark ones.
    assert.deepEqual(
      await app.execute(
        `const root = getComputedStyle(document.documentElement);
         return [root.colorScheme, root.getPropertyValue('--tlw-accent-light').trim(), root.getPropertyValue('--tlw-danger-light').trim()];`,
      ),
      ['dark', '#2e3630', '#41302b'],
    );
    const main = (await app.windowHandles())[0];
    assert.ok(!(await app.bridge("(t) => t.openWindow('stats-' + Date.now(), { url: '/', title: 'Second' })")).err);
    let handles = [];
    while (handles.length < 2) {
      handles = await app.windowHandles();
    }
    await app.switchTo(handles.find((h) => h !== main));
    await app.waitFor("return getComputedStyle(document.body).backgroundColor === 'rgb(28, 26, 24)'");
    await app.switchTo(main);
  });

  it('saves a custom colour once per pause, not on every input', async () => {
    await app.clickText('.choice', 'Custom');
    await until(() => readSettings().themePreset, 'custom');
    const row = '.theme-row[data-var="--tlw-accent"]';
    await app.click(`${row} .color-field label`);
    const hex = `${row} input[aria-label="hex color"]`;
    await app.find(hex);
    const seen = new Set();
    let typing = true;
    const watching = (async () => {
      while (typing) {
        seen.add(readSettings().themeOverrides['--tlw-accent']);
        await new Promise((r) => setTimeout(r, 10));
      }
    })();
    // The keys are one burst however slowly a busy machine delivers them: no short timer starts
    // before the last key is in.
    await app.holdTimers();
    await app.type(hex, '#aa3344');
    await app.waitFor(`return document.querySelector('${hex}').value === '#aa3344'`);
    await app.releaseTimers();
    await until(() => readSettings().themeOverrides['--tlw-accent'], '#aa3344');
    typing = false;
    await watching;
    seen.add(readSettings().themeOverrides['--tlw-accent']);
    assert.deepEqual([...seen], ['#5aa392', '#aa3344']);
    assert.equal(await app.execute("return document.documentElement.style.getPropertyValue('--tlw-accent')"), '#aa3344');
  });
});

describe('the setup screen in the dark theme, at two window sizes', { skip }, () => {
  const home = freshHome();
  const shots = process.env.TLW_E2E_SHOTS || join(home.root, 'shots');
  const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  let app;

  before(async () => {
    mkdirSync(shots, { recursive: true });
    mkdirSync(dirname(settingsFile), { recursive: true });
    writeFileSync(settingsFile, JSON.stringify({ themePreset: 'dark', themeOverrides: DARK_THEME }));
    app = await startApp({ env: home.env });
  });
  after(() => app?.close());

  it('keeps the box in the middle of the window', async () => {
    const centred = () =>
      app.waitFor(
        "const r = document.querySelector('.setup-box')?.getBoundingClientRect(); return !!r && r.width > 0 && Math.abs((r.left + r.right) / 2 - innerWidth / 2) < 2 && Math.abs((r.top + r.bottom) / 2 - innerHeight / 2) < 2;",
      );
    await app.findByText('.setup button', 'Choose Folder');
    await centred();
    await app.settled();
    await app.screenshot(join(shots, 'setup-dark-wide.png'));
    await app.setSize(820, 620);
    await app.waitFor('return innerWidth < 900');
    await centred();
    await app.settled();
    await app.screenshot(join(shots, 'setup-dark-small.png'));
  });
});
