// A small WebDriver client for the real executable: starts WebKitWebDriver on a free port with the
// test's environment, opens a session on the test build under --automation, and runs scripts in
// the page. One driver per session, always deleted, so a failed test never blocks the next one.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, realpathSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/**
 * How long a page helper waits for its state by default. A wait ends as soon as the state comes; the
 * limit only fails a state that never comes, so it leaves room for a loaded machine with a cold cache.
 */
const WAIT_MS = 30_000;

/** WebDriver's key code for Enter. */
export const ENTER = '\uE007';

/** Whether the front end is built; without it the executable shows its stand-in page. */
export const frontendBuilt = existsSync(join(dirname(fileURLToPath(import.meta.url)), '../../frontend/build/index.html'));

/** A `skip` option for the cases that need the real front end. */
export const skipWithoutFrontend = frontendBuilt ? false : 'the front end is not built';

/** Where screenshots go (TLW_E2E_SHOTS), or '' for none. */
export const shotsDir = process.env.TLW_E2E_SHOTS || '';

/** The dark theme's colours, set through the settings' `themeOverrides` for dark screenshots. */
export const DARK_THEME = {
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

export const BIN = process.env.TLW_TEST_BIN;
if (!BIN) {
  throw new Error('TLW_TEST_BIN must name the test build of the executable (tallowby-test)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

/** A fresh home for one run: data, cache and config folders and a temporary folder. */
export function freshHome() {
  const root = mkdtempSync(join(tmpdir(), 'tlw-e2e-'));
  const env = {
    HOME: join(root, 'home'),
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_CONFIG_HOME: join(root, 'config'),
    TMPDIR: join(root, 'tmp'),
  };
  for (const dir of Object.values(env)) {
    mkdirSync(dir, { recursive: true });
  }
  return { root, env };
}

/**
 * A fresh home whose settings name a projects folder, and one project file in that folder:
 * `q(sql)` reads it, `write(sql)` changes it, `writeSettings(extra)` (re)writes the settings file with the folder and `extra`.
 */
export function projectHome(fileName) {
  const home = freshHome();
  const folder = join(home.env.HOME, 'Manuscripts');
  const project = join(folder, fileName);
  const settingsFile = join(home.env.XDG_DATA_HOME, 'com.tallowby.app', 'settings.json');
  return {
    home,
    folder,
    project,
    settingsFile,
    q: (sql) => sqlite(project, sql),
    write: (sql) => sqliteWrite(project, sql),
    writeSettings(extra = {}) {
      mkdirSync(folder, { recursive: true });
      mkdirSync(dirname(settingsFile), { recursive: true });
      writeFileSync(settingsFile, JSON.stringify({ projectsDir: folder, ...extra }));
    },
  };
}

export class Session {
  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    /** The application's process id, which `close()` ends. */
    this.appPid = null;
    this.closed = false;
  }

  /**
   * One WebDriver command. A command the driver never answers (seen when a click lands as its
   * window is minimised) fails after two minutes, naming itself, instead of stalling the file.
   */
  async call(method, path, body) {
    let res;
    try {
      res = await fetch(`${this.base}/session/${this.id}${path}`, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(120_000),
      });
    } catch (e) {
      if (e.name === 'TimeoutError') {
        throw new Error(`${method} ${path}: no answer from the driver in 120 s`);
      }
      throw e;
    }
    const json = await res.json();
    if (!res.ok) {
      throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json.value)}`);
    }
    return json.value;
  }

  /** Runs an async function body in the page; `done(value)` is its last argument. */
  executeAsync(script, args = []) {
    return this.call('POST', '/execute/async', { script, args });
  }

  execute(script, args = []) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  /**
   * Calls a bridge function in the page and settles like it: {ok: value} or {err: text}. Byte
   * arrays in the value come back as {bytes: [...]} so they can cross WebDriver's JSON.
   */
  async bridge(expression, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       const args = Array.from(arguments).slice(0, -1);
       const show = (v) => v instanceof Uint8Array ? { bytes: Array.from(v) }
         : Array.isArray(v) ? v.map(show)
         : v && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, show(x)])) : v;
       Promise.resolve().then(() => (${expression})(window.__TLW__, ...args))
         .then((v) => done({ ok: show(v === undefined ? null : v) }), (e) => done({ err: String(e) }));`,
      args,
    );
  }

  /**
   * Closes a window by its label from the window in view, which must answer that it did: a script
   * left running in a window as it closes can leave the driver without an answer.
   */
  async closeWindowByLabel(label) {
    const r = await this.bridge('(t, label) => t.invoke("plugin:window|close", { label })', [label]);
    if (!('ok' in r) || r.ok !== null) {
      throw new Error(`closing window ${label}: ${JSON.stringify(r)}`);
    }
  }

  /** Calls a command through the bridge and answers its value; a refused command throws its text. */
  async invoke(cmd, args = {}) {
    const r = await this.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);
    if ('err' in r) {
      throw new Error(`${cmd}: ${r.err}`);
    }
    return r.ok;
  }

  /**
   * Waits until every command the page has sent so far has run: the back end runs commands one at
   * a time in the order they arrive, so the answer to one sent now comes after theirs. For a case
   * that checks that something was not written.
   */
  async commandsDone() {
    await this.invoke('test_raw');
  }

  /**
   * From now on, until the page loads anew, keeps count of the page's pending timeouts of a second
   * or less (a debounced save waiting to go, a close that follows a click), for `idle()`. Timeouts
   * set before stay uncounted, so call it before the step under test.
   */
  trackTimers() {
    return this.execute(
      `if (!window.__testTimers) {
         const pending = (window.__testTimers = new Set());
         const plainSet = window.setTimeout.bind(window);
         const plainClear = window.clearTimeout.bind(window);
         window.setTimeout = (fn, ms, ...rest) => {
           if (typeof fn !== 'function' || (ms ?? 0) > 1000) {
             return plainSet(fn, ms, ...rest);
           }
           const id = plainSet((...a) => {
             pending.delete(id);
             fn(...a);
           }, ms, ...rest);
           pending.add(id);
           return id;
         };
         window.clearTimeout = (id) => {
           pending.delete(id);
           plainClear(id);
         };
       }
       return true;`,
    );
  }

  /**
   * Holds the page's timeouts of a second or less until `releaseTimers()`: one set meanwhile is kept,
   * not started, and the release starts each one still wanted (not cleared) with its full delay.
   * Steps that a debounce must see as one burst (keys typed before a delayed save) then are one,
   * however slowly a busy machine delivers them. Longer timeouts run as always.
   */
  holdTimers() {
    return this.execute(
      `if (!window.__heldTimers) {
         const held = (window.__heldTimers = { on: false, next: -1, waiting: new Map(), started: new Map() });
         const plainSet = window.setTimeout.bind(window);
         const plainClear = window.clearTimeout.bind(window);
         const start = (id, fn, ms, rest) => {
           held.started.set(id, plainSet(() => {
             held.started.delete(id);
             fn(...rest);
           }, ms));
         };
         window.setTimeout = (fn, ms, ...rest) => {
           if (!held.on || typeof fn !== 'function' || (ms ?? 0) > 1000) {
             return plainSet(fn, ms, ...rest);
           }
           const id = held.next--;
           held.waiting.set(id, () => start(id, fn, ms, rest));
           return id;
         };
         window.clearTimeout = (id) => {
           if (held.waiting.delete(id)) {
             return;
           }
           if (held.started.has(id)) {
             plainClear(held.started.get(id));
             held.started.delete(id);
             return;
           }
           plainClear(id);
         };
         held.release = () => {
           held.on = false;
           const waiting = [...held.waiting.values()];
           held.waiting.clear();
           waiting.forEach((go) => go());
         };
       }
       window.__heldTimers.on = true;
       return true;`,
    );
  }

  /** Starts the timeouts held since `holdTimers()`, each with its full delay. */
  releaseTimers() {
    return this.execute('window.__heldTimers.release(); return true;');
  }

  /**
   * Waits until the page has nothing under way: no short timeout pending since `trackTimers()` (if
   * called on this page), no command sent and not yet run, no animation, twice in a row a frame
   * apart. For a case that checks that something did not happen.
   */
  async idle(timeoutMs = WAIT_MS) {
    const quiet = `return (window.__testTimers?.size ?? 0) === 0 &&
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity);`;
    await until(async () => {
      await this.waitFor(quiet, timeoutMs);
      await this.commandsDone();
      await this.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
      return this.execute(quiet);
    }, timeoutMs);
  }

  /**
   * Waits until the elements matching `selectors` are on screen and at rest, as a drag needs them:
   * no animation running (endless ones aside), `condition` (an expression) true, and each box where
   * it was a frame before. Each look in the page lasts a few seconds at most, so that a long wait
   * (a compile on a loaded machine) never meets the driver's script timeout.
   */
  async atRest(selectors, condition = 'true', timeoutMs = 60_000) {
    await until(
      () =>
        this.executeAsync(
          `const [selectors, done] = arguments;
           const boxes = () => selectors.map((s) => JSON.stringify(document.querySelector(s)?.getBoundingClientRect() ?? null)).join();
           const ready = () => selectors.every((s) => (document.querySelector(s)?.getBoundingClientRect().width ?? 0) > 0) &&
             document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity) &&
             (${condition});
           const end = performance.now() + 5000;
           let last = null;
           const check = () => {
             const now = boxes();
             if (ready() && now === last) {
               done(true);
             } else if (performance.now() > end) {
               done(false);
             } else {
               last = now;
               requestAnimationFrame(check);
             }
           };
           requestAnimationFrame(check);`,
          [selectors],
        ),
      timeoutMs,
    );
  }

  /** Polls `script` (a function body) in the page until it returns a truthy value, and returns it. */
  async waitFor(script, timeoutMs = WAIT_MS) {
    const start = Date.now();
    for (;;) {
      const value = await this.execute(script).catch(() => null);
      if (value) {
        return value;
      }
      if (Date.now() - start > timeoutMs) {
        throw new Error(`timed out waiting for: ${script}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  /** The element matching a CSS selector, waiting for it to appear. */
  async find(selector, timeoutMs = WAIT_MS) {
    const start = Date.now();
    for (;;) {
      try {
        const el = await this.call('POST', '/element', { using: 'css selector', value: selector });
        return el[ELEMENT];
      } catch (e) {
        if (Date.now() - start > timeoutMs) {
          throw new Error(`no element ${selector}: ${e.message}`);
        }
        await new Promise((r) => setTimeout(r, 50));
      }
    }
  }

  /** The first element matching `selector` whose text contains `text`, waiting for it. */
  async findByText(selector, text, timeoutMs = WAIT_MS) {
    const el = await this.waitFor(
      `return [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)})) ?? null;`,
      timeoutMs,
    );
    return el[ELEMENT];
  }

  /**
   * Clicks an element (a selector, or an element id from `find`) as a user would. An element still
   * sliding into view or under a closing overlay is not clickable yet: like a user, wait for it.
   */
  async click(target) {
    const locate = () => (target.startsWith?.('element:') ? target.slice(8) : this.find(target));
    await this.clickWhenReady(locate);
  }

  async clickText(selector, text) {
    await this.clickWhenReady(() => this.findByText(selector, text));
  }

  /**
   * Picks `label` in the panel menu inside `scope` and waits until the menu has closed on it. The
   * wait is for the button's state, not for the closing slide's end, which a window that is not
   * being drawn never reaches; options are taken only from a menu that is open, not from one still
   * sliding away. (WebKitWebDriver reports the options of a sliding menu as not interactable: the
   * option gets a page click.)
   */
  async choosePanelOption(scope, label) {
    await this.click(`${scope} .ps-btn`);
    const options = `${scope} .ps-dropdown:not([inert]) .ps-option`;
    await this.findByText(options, label);
    await this.execute(
      '[...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])).click(); return true;',
      [options, label],
    );
    await this.waitFor(
      `const b = document.querySelector(${JSON.stringify(`${scope} .ps-btn`)});
       return b?.getAttribute('aria-expanded') === 'false' && b.textContent.includes(${JSON.stringify(label)});`,
    );
  }

  /**
   * Waits until the element (an id from `find`) stands still: no animation running on it or on a
   * box around it (a card sliding into its new place, a panel sliding in; endless ones such as a
   * spinner aside), and its box the same on two frames in a row (a list pushed down by a neighbour
   * that grows, a smooth scroll). A page that is not shown paints no frames and moves nothing, so
   * there the element is taken as it stands. Each look in the page lasts a few seconds at most;
   * a stale element throws, for the caller to find it again.
   */
  stillAt(id, timeoutMs = WAIT_MS) {
    return until(
      () =>
        this.executeAsync(
          `const [el, done] = arguments;
           const moving = () => document.getAnimations().some((a) => a.playState === 'running' &&
             a.effect?.getTiming().iterations !== Infinity && a.effect?.target instanceof Node && a.effect.target.contains(el));
           const box = () => JSON.stringify(el.getBoundingClientRect());
           const end = performance.now() + 5000;
           let last = null;
           const check = () => {
             if (document.visibilityState === 'hidden') {
               done('hidden');
               return;
             }
             const now = moving() ? null : box();
             if (now !== null && now === last) {
               done('still');
             } else if (performance.now() > end) {
               done(false);
             } else {
               last = now;
               requestAnimationFrame(check);
             }
           };
           if (document.visibilityState === 'hidden') {
             done('hidden');
           } else {
             last = moving() ? null : box();
             requestAnimationFrame(check);
           }`,
          [{ [ELEMENT]: id }],
        ),
      timeoutMs,
    ).catch((e) => {
      throw /timed out/.test(e.message) ? new Error(`element ${id} still moving after ${timeoutMs} ms`) : e;
    });
  }

  /**
   * The box of the element matching `selector` in the window's coordinates (x, y, width, height, as
   * pointer actions from the viewport take them) once it stands still (see `stillAt`): for pointer
   * actions aimed at a point inside it.
   */
  restingRect(selector) {
    return this.whenReady(
      () => this.find(selector),
      async (id) => {
        await this.stillAt(id);
        return this.execute(
          'const r = arguments[0].getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };',
          [{ [ELEMENT]: id }],
        );
      },
    );
  }

  async clickWhenReady(locate, timeoutMs = WAIT_MS) {
    // A click goes to the point where the element is drawn: on a card still sliding into a new
    // place it lands on whatever passes under that point.
    await this.whenReady(
      locate,
      async (id) => {
        await this.stillAt(id);
        await this.call('POST', `/element/${id}/click`, {});
      },
      timeoutMs,
    );
  }

  /**
   * Runs `act` on the element `locate` answers, again on the element found anew while it is not
   * yet there to act on (still sliding into view, under a closing overlay, drawn anew).
   */
  async whenReady(locate, act, timeoutMs = WAIT_MS) {
    const start = Date.now();
    for (;;) {
      const id = await locate();
      try {
        return await act(id);
      } catch (e) {
        const notYet = /element not interactable|element click intercepted|stale element/.test(e.message);
        if (!notYet || Date.now() - start > timeoutMs) {
          throw e;
        }
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }

  /** Types into a field, after emptying it unless `append`. */
  async type(selector, text, { append = false } = {}) {
    // A field in a panel still sliding in is not there to type into yet: like a click, wait for it.
    await this.whenReady(
      () => this.find(selector),
      async (id) => {
        await this.stillAt(id);
        if (!append) {
          await this.call('POST', `/element/${id}/clear`, {});
        }
        await this.call('POST', `/element/${id}/value`, { text });
      },
    );
  }

  /** Presses keys (WebDriver key codes such as "\uE007" for Enter) in the focused element. */
  async keys(text) {
    const actions = [...text].flatMap((k) => [
      { type: 'keyDown', value: k },
      { type: 'keyUp', value: k },
    ]);
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
    await this.call('DELETE', '/actions');
  }

  /** Drags with the mouse from the centre of one element to the centre of another, in steps. */
  async drag(fromSelector, toSelector, { steps = 20, offsetY = 0 } = {}) {
    // The drag starts and ends at the centres measured here, so both must stand still first; an
    // element still being drawn (or drawn anew) is found again, as clicks are.
    const a = await this.restingRect(fromSelector);
    const b = await this.restingRect(toSelector);
    const ax = Math.round(a.x + a.width / 2);
    const ay = Math.round(a.y + a.height / 2);
    const bx = Math.round(b.x + b.width / 2);
    const by = Math.round(b.y + b.height / 2 + offsetY);
    const moves = [];
    for (let i = 1; i <= steps; i++) {
      moves.push({
        type: 'pointerMove',
        duration: 30,
        origin: 'viewport',
        x: Math.round(ax + ((bx - ax) * i) / steps),
        y: Math.round(ay + ((by - ay) * i) / steps),
      });
    }
    await this.call('POST', '/actions', {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', duration: 0, origin: 'viewport', x: ax, y: ay },
            { type: 'pointerDown', button: 0 },
            { type: 'pause', duration: 150 },
            ...moves,
            { type: 'pause', duration: 400 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
    await this.call('DELETE', '/actions');
  }

  /** Saves a PNG of the window to `path`. */
  async screenshot(path) {
    const data = await this.call('GET', '/screenshot');
    writeFileSync(path, Buffer.from(data, 'base64'));
  }

  /** Sets the window's size in CSS pixels of the outer window. */
  setSize(width, height) {
    return this.call('POST', '/window/rect', { width, height });
  }

  windowHandles() {
    return this.call('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.call('POST', '/window', { handle });
  }

  /** From the start page: creates a manuscript titled `title` and waits for its editor. */
  /**
   * Puts stand-ins over the web view's own dialogs in the page shown (their boxes are titled with
   * the page's address, not the app's): each call is noted and answered yes, so a path that still
   * asks through one goes on, and `webDialogs()` names it. A page load drops the stand-ins.
   */
  async watchWebDialogs() {
    await this.execute(
      `window.webDialogCalls = [];
       for (const name of ['alert', 'confirm', 'prompt']) {
         window[name] = (text) => { window.webDialogCalls.push(name + ': ' + text); return name === 'prompt' ? '' : true; };
       }
       return true;`,
    );
  }

  /** The web-view dialogs asked for since `watchWebDialogs`, or null when the page was loaded anew. */
  webDialogs() {
    return this.execute('return window.webDialogCalls ?? null');
  }

  async newManuscript(title) {
    await this.clickText('button', '+ New Manuscript');
    await this.type('input[placeholder="Untitled manuscript..."]', `${title}${ENTER}`);
    await this.find('.prose-editor', 20_000);
  }

  /**
   * Enters `text` at the caret of the focused editable element in one input, as a paste or an
   * input method would: for content a case needs, not for typing under test (a key costs a round
   * trip through the driver, so long texts typed key by key take minutes on a loaded machine).
   */
  async insertText(text) {
    const done = await this.execute("return document.execCommand('insertText', false, arguments[0]);", [text]);
    if (!done) {
      throw new Error('insertText: no editable element has the focus');
    }
  }

  /** Waits until the back end's stored text of chapter `id` contains `text` (the editor saves a
   *  moment after the typing stops). */
  async savedChapterText(id, text, timeoutMs = 20_000) {
    return until(async () => {
      const r = await this.bridge('(t, id) => t.invoke("test_chapter_text", { id })', [id]);
      return typeof r.ok === 'string' && r.ok.includes(text) ? r.ok : null;
    }, timeoutMs);
  }

  /**
   * Waits until nothing moves in the page (a panel done sliding, a list done reordering: CSS
   * transitions and the animations of scripts; endless ones such as a spinner do not count), then
   * for a painted frame.
   */
  async settled(timeoutMs = WAIT_MS) {
    await this.waitFor(
      "return document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)",
      timeoutMs,
    );
    await this.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
  }

  /** Saves a screenshot named `name` in TLW_E2E_SHOTS once the page has settled; nothing without it. */
  async shot(name) {
    if (shotsDir) {
      mkdirSync(shotsDir, { recursive: true });
      await this.settled();
      await this.screenshot(join(shotsDir, `${name}.png`));
    }
  }

  /**
   * Puts the page on a test clock: from now on Date.now() answers the real time plus an offset that
   * advanceClock moves (or, once setClock has stopped it, the time it was set to), and every
   * setInterval callback counts its runs so that a test can wait for the page to have seen the new
   * time. Lasts until the page loads anew; timers set before stay uncounted.
   */
  installClock() {
    return this.execute(
      `if (!window.__testClock) {
         const clock = (window.__testClock = { offset: 0, stopped: null, runs: {} });
         const realNow = Date.now.bind(Date);
         const plainInterval = window.setInterval.bind(window);
         Date.now = () => clock.stopped ?? realNow() + clock.offset;
         window.setInterval = (fn, ms, ...rest) =>
           typeof fn !== 'function' ? plainInterval(fn, ms, ...rest) : plainInterval((...a) => {
             try { fn(...a); } finally { clock.runs[ms] = (clock.runs[ms] ?? 0) + 1; }
           }, ms, ...rest);
       }
       return true;`,
    );
  }

  /**
   * Moves the test clock `ms` forward; with `interval`, waits until a callback of that period has
   * run after the move (so the page acted on the new time).
   */
  /** Stops the test clock at `ms`: the page's timers then see that time however late they run,
   *  until advanceClock moves it on. */
  setClock(ms) {
    return this.execute('window.__testClock.stopped = arguments[0]; return true;', [ms]);
  }

  async advanceClock(ms, { interval } = {}) {
    const runs = await this.execute(
      `const c = window.__testClock;
       if (c.stopped === null) c.offset += arguments[0]; else c.stopped += arguments[0];
       return c.runs[arguments[1]] ?? 0;`,
      [ms, interval ?? -1],
    );
    if (interval !== undefined) {
      await this.waitFor(`return (window.__testClock.runs[${Number(interval)}] ?? 0) > ${runs}`);
    }
  }

  /**
   * Deletes the session and ends the application it started, whatever state it is in: the session's
   * delete closes the application's windows and it ends by itself; one the delete could not reach
   * (a session lost, a web process that crashed, a window left open) is ended by its process id.
   * Then the driver. A second call does nothing.
   */
  async close() {
    if (this.closed) {
      return;
    }
    this.closed = true;
    let deleted = false;
    try {
      const res = await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(30_000) });
      deleted = res.ok;
    } catch {
      // A driver that no longer answers: the processes are ended below all the same.
    }
    try {
      if (deleted) {
        await processEnded(this.appPid, 10_000);
      }
      await endProcess(this.appPid);
    } finally {
      await endProcess(this.driver.pid);
      liveDrivers.delete(this.driver);
    }
  }
}

/**
 * The drivers started and not yet ended. A test process that ends without closing its sessions (a
 * file stopped at its time limit is sent SIGTERM, maybe while a session is still starting) ends each
 * driver's application and the driver on its way out.
 */
const liveDrivers = new Set();
function endLiveDrivers() {
  for (const driver of liveDrivers) {
    for (const pid of [driver.appPid ?? appProcess(driver.pid), driver.pid]) {
      try {
        if (pid && running(pid)) {
          process.kill(pid, 'SIGKILL');
        }
      } catch {
        // Already gone.
      }
    }
  }
  liveDrivers.clear();
}
process.on('exit', endLiveDrivers);
for (const [signal, code] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
  process.on(signal, () => {
    endLiveDrivers();
    process.exit(128 + code);
  });
}

/** A process's parent id and state from /proc, or null once it is gone. */
function procStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { state, ppid: Number(ppid) };
  } catch {
    return null;
  }
}

/** Whether a process runs (a zombie, ended but not yet reaped, does not). */
function running(pid) {
  const st = procStat(pid);
  return st !== null && st.state !== 'Z' && st.state !== 'X';
}

/** Waits until process `pid` has ended; answers whether it did within `timeoutMs`. */
async function processEnded(pid, timeoutMs) {
  const start = Date.now();
  while (running(pid)) {
    if (Date.now() - start > timeoutMs) {
      return false;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return true;
}

/** Ends process `pid`: asked first (SIGTERM), then forced (SIGKILL) if it has not ended in 10 s. */
async function endProcess(pid) {
  if (!pid || !running(pid)) {
    return;
  }
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    try {
      process.kill(pid, signal);
    } catch {
      return;
    }
    if (await processEnded(pid, 10_000)) {
      return;
    }
  }
  throw new Error(`process ${pid} did not end`);
}

/**
 * The process id of the application WebKitWebDriver started for a session: its child running the
 * test build.
 */
function appProcess(driverPid) {
  const bin = realpathSync(BIN);
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || procStat(name)?.ppid !== driverPid) {
      continue;
    }
    try {
      if (realpathSync(`/proc/${name}/exe`) === bin) {
        return Number(name);
      }
    } catch {
      // Ended meanwhile.
    }
  }
  return null;
}

/**
 * Starts WebKitWebDriver on a free port and waits for it to answer. The port is free when chosen,
 * but another run on the machine may take it before the driver binds it: a driver that has exited
 * was refused the port, and another port is tried.
 */
async function startDriver(env) {
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    liveDrivers.add(driver);
    driver.stdout.on('data', (d) => process.env.TLW_E2E_VERBOSE && process.stderr.write(d));
    driver.stderr.on('data', (d) => process.env.TLW_E2E_VERBOSE && process.stderr.write(d));
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      const up = await fetch(`${base}/status`).then((r) => r.ok, () => false);
      if (driver.exitCode !== null || driver.signalCode !== null) {
        break;
      }
      if (up) {
        return { driver, base };
      }
      if (i > 800) {
        driver.kill();
        throw new Error('WebKitWebDriver did not start');
      }
      await new Promise((r) => setTimeout(r, 25));
    }
    if (attempt >= 4) {
      throw new Error('WebKitWebDriver exited at its start');
    }
  }
}

/** Starts the driver and the application; the session's window is the main window. */
export async function startApp({ env = {}, args = [] } = {}) {
  const { driver, base } = await startDriver(env);
  // An application that never connects to the driver leaves the session unanswered: after two
  // minutes it fails, and what was started is ended.
  let res;
  let json;
  try {
    res = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BIN, args: ['--automation', ...args] } } },
      }),
      signal: AbortSignal.timeout(120_000),
    });
    json = await res.json();
  } catch (e) {
    json = { value: e.name === 'TimeoutError' ? 'no answer from the driver in 120 s' : e.message };
  }
  if (!res?.ok) {
    await endProcess(appProcess(driver.pid));
    await endProcess(driver.pid);
    throw new Error(`session: ${JSON.stringify(json.value)}`);
  }
  const session = new Session(base, json.value.sessionId, driver);
  session.appPid = appProcess(driver.pid);
  driver.appPid = session.appPid;
  try {
    if (!session.appPid) {
      throw new Error(`no process of ${BIN} under the driver`);
    }
    // A script that waits in the page for a state (the page's start here, a compile elsewhere) may
    // take long on a loaded machine; the driver's 30 s default would fail it there (90 s stays under
    // a command's own two minutes, so a script that never ends is named as such).
    await session.call('POST', '/timeouts', { script: 90_000 });
    await session.executeAsync(
      `const done = arguments[0];
       const wait = () => window.__TLW__ && document.readyState === 'complete' ? done(true) : setTimeout(wait, 10);
       wait();`,
    );
  } catch (e) {
    // The caller gets no session to close: end what was started here.
    await session.close();
    throw e;
  }
  return session;
}

/**
 * How long the sqlite3 tool waits for a lock the application holds. The application writes its
 * files while the cases read them; without a wait a read that meets a commit fails at once with
 * "database is locked".
 */
const SQLITE_BUSY_MS = 30_000;

function sqliteTool(args, file, sql) {
  const r = spawnSync('sqlite3', [...args, '-cmd', `.timeout ${SQLITE_BUSY_MS}`, file, sql], { encoding: 'utf8' });
  if (r.status !== 0) {
    throw new Error(`sqlite3: ${r.stderr}`);
  }
  return r.stdout;
}

/** Rows of a query on a database file, through the sqlite3 tool, as objects. */
export function sqlite(file, sql) {
  const out = sqliteTool(['-json', '-readonly'], file, sql);
  return out.trim() === '' ? [] : JSON.parse(out);
}

/** Changes a database file behind the application's back, as a damaged or older file would be. */
export function sqliteWrite(file, sql) {
  sqliteTool([], file, sql);
}

/** Polls `fn` every 50 ms until it answers something truthy, and answers that; fails after `timeoutMs`. */
export async function until(fn, timeoutMs = 20_000) {
  const start = Date.now();
  for (;;) {
    const v = await fn();
    if (v) {
      return v;
    }
    if (Date.now() - start > timeoutMs) {
      throw new Error(`timed out: ${fn}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

export { ELEMENT };
