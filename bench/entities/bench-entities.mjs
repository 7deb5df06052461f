// Entities panel figures in the running application, printed, never asserted.
// 1. Opening an entity with state markers in 40 chapters and 50 pinned excerpts over 30 chapters
//    of the 60-chapter fixture manuscript (the Excerpts tab chosen): the time from the click until
//    the tabs are painted with the loaded counts, and until every excerpt shows its text.
// 2. Typing in "Age" at 10 characters a second with 500 entities: how long each key waits for its
//    input event to be painted, and each refresh run (entity list reload) the typing set off.
// The machine's load average is printed too: the figures mean little on a busy machine.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '../../tests/fixtures/ydoc');
const Y = createRequire(join(fixtures, 'package.json'))('yjs');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, worst ${Math.max(...xs).toFixed(1)}, n=${xs.length})`;

const chapterBytes = (i) => {
  const name = `chapter_${String(i).padStart(2, '0')}.bin`;
  return readFileSync(join(fixtures, 'out', i < 40 ? 'manuscript-markers' : 'manuscript', name));
};

/** Anchors of a stretch of the chapter's first text with content: [yStart, yEnd]. */
function anchors(bytes, k) {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, bytes);
  const frag = doc.getXmlFragment('prosemirror');
  const texts = [];
  const walk = (node) => {
    for (const child of node.toArray()) {
      if (child instanceof Y.XmlText) {
        if (child.length > 80) texts.push(child);
      } else if (child instanceof Y.XmlElement) {
        walk(child);
      }
    }
  };
  walk(frag);
  const text = texts[(k * 7) % texts.length];
  const at = (i) => Array.from(Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(text, i)));
  return [at(10), at(70)];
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
const bytesCall = async (cmd, args, key) => {
  const r = await app.bridge(
    `(t, cmd, args, key) => t.invoke(cmd, { ...args, [key]: new Uint8Array(args[key]) })`,
    [cmd, args, key],
  );
  if (r.err) throw new Error(`${cmd}: ${r.err}`);
  return r.ok;
};

try {
  await app.setSize(1400, 900);
  await app.clickText('button', '+ New Manuscript');
  await app.type('input[placeholder="Untitled manuscript..."]', 'Bench\uE007');
  await app.find('.prose-editor');

  // The 60 chapters, an entity with markers in the first 40 and excerpts over 30.
  const ids = [(await call('get_chapters_meta'))[0].id];
  for (let i = 1; i < 60; i++) ids.push(await call('add_chapter', { title: `Chapter ${i + 1}` }));
  for (let i = 0; i < 60; i++) {
    await bytesCall('update_chapter_content', { id: ids[i], content: Array.from(chapterBytes(i)) }, 'content');
  }
  const entity = await call('create_entity', { name: 'Mara', entityType: 'character', description: '', color: null });
  for (let i = 0; i < 40; i++) {
    const marker = await call('add_state_marker', { entityId: entity, chapterId: ids[i] });
    await call('add_state_marker_value', { markerId: marker, factKey: 'mood', factValue: `m${i}` });
  }
  for (let k = 0; k < 50; k++) {
    const chapter = 10 + (k % 30);
    const [yStart, yEnd] = anchors(chapterBytes(chapter), k);
    await app.bridge(
      '(t, a) => t.invoke("add_entity_note", { entityId: a.e, chapterId: a.c, yStart: new Uint8Array(a.s), yEnd: new Uint8Array(a.t) })',
      [{ e: entity, c: ids[chapter], s: yStart, t: yEnd }],
    );
  }
  await call('set_project_setting', { key: 'entity_view_tab', value: 'excerpts' });
  await call('set_project_setting', { key: 'entity_open_id', value: '' });
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw' });
  await app.find('.prose-editor');
  await app.find('.entities-panel .ep-row');

  const strips = [];
  const painted = [];
  const texts = [];
  for (let run = 0; run < 5; run++) {
    const r = await app.executeAsync(`
      const done = arguments[0];
      const panel = document.querySelector('.entities-panel');
      const t0 = performance.now();
      let strip = null;
      let tabs = null;
      document.querySelector('.entities-panel .ep-row .open').click();
      const check = () => {
        const now = performance.now();
        if (strip === null && panel.querySelector('.entity-view [role="tab"]')) strip = now - t0;
        const counted = panel.querySelector('.entity-view [role="tab"] .pt-count')?.textContent === '50';
        const loaded = counted && !panel.querySelector('.entity-excerpts .ep-muted');
        if (tabs === null && loaded) tabs = now - t0;
        const shown = [...panel.querySelectorAll('.excerpt .text')].filter((b) => !b.disabled && b.textContent.length > 2);
        if (tabs !== null && shown.length === 50) return done({ strip, tabs, texts: now - t0 });
        if (now - t0 > 20000) return done({ tabs, texts: null, shown: shown.length });
        requestAnimationFrame(check);
      };
      requestAnimationFrame(check);`);
    if (r.texts === null) {
      throw new Error(`excerpts did not all show: ${JSON.stringify(r)}`);
    }
    strips.push(r.strip);
    painted.push(r.tabs);
    texts.push(r.texts);
    await app.clickText('.entities-panel .ep-back', 'List');
    await app.find('.entities-panel .ep-row');
  }
  console.log(`open an entity (40 chapters with markers, 50 excerpts over 30 chapters):`);
  console.log(`  tab strip painted:                   ${fmt(strips)}`);
  console.log(`  tabs painted with the loaded counts: ${fmt(painted)}`);
  console.log(`  every excerpt text shown:            ${fmt(texts)}`);

  // 500 entities; type 30 characters in "Age" at 10 a second.
  for (let i = 0; i < 499; i++) {
    const id = await call('create_entity', { name: `Person ${i}`, entityType: 'character', description: '', color: null });
    await call('add_alias', { entityId: id, alias: `P${i}` });
  }
  await app.call('POST', '/url', { url: 'tlw-app://localhost/project/bench.tlw' });
  await app.find('.prose-editor');
  await app.waitFor("return document.querySelectorAll('.entities-panel .ep-row').length === 500", 30_000);
  await app.clickText('.entities-panel .ep-row .name', 'Mara');
  await app.click('.entities-panel .entity-view [role="tab"][title="Entity Info"]');
  const age = '.entities-panel .entity-info input[placeholder="e.g. 30, ancient, around 50…"]';
  await app.find(age);
  await app.execute(`
    window.keyWaits = [];
    const input = document.querySelector(${JSON.stringify(age)});
    input.addEventListener('keydown', () => {
      const t = performance.now();
      input.addEventListener('input', () => requestAnimationFrame(() => window.keyWaits.push(performance.now() - t)), { once: true });
    });
    performance.clearMeasures('tlw-entities-refresh');
    input.focus();
    return true;`);
  const typed = 'around fifty, give or take ten';
  const actions = [];
  for (const k of typed) {
    actions.push({ type: 'keyDown', value: k }, { type: 'keyUp', value: k }, { type: 'pause', duration: 100 });
  }
  await app.call('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions }] });
  await app.call('DELETE', '/actions');
  await new Promise((r) => setTimeout(r, 3000));
  const { waits, refreshes } = await app.execute(`return {
    waits: window.keyWaits,
    refreshes: performance.getEntriesByName('tlw-entities-refresh').map((e) => e.duration),
  };`);
  console.log(`typing ${typed.length} characters in "Age" at 10 a second with 500 entities:`);
  console.log(`  key to painted input: ${fmt(waits)}`);
  console.log(`  refresh runs: ${refreshes.length} for ${typed.length} keys; each ${refreshes.map((d) => d.toFixed(0)).join(', ')} ms`);
  console.log(`  ${fmt(refreshes)}`);
  console.log(`load average ${loadavg().map((x) => x.toFixed(2)).join(' ')} on ${cpus().length} cores`);
} finally {
  await app.close();
}
