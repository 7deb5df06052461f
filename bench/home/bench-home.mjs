// Home page and project frame figures, printed: a projects folder of 30 projects whose covers are
// 2 MB each, from the home route's load to the cards on screen and to every cover painted; and a
// 60-chapter project, from a click on its card to the frame loaded with the sidebar filled. The
// projects are made through the real commands; the covers are ImageMagick noise JPEGs.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from '../../tests/e2e/driver.mjs';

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
writeFileSync(join(settingsDir, 'settings.json'), JSON.stringify({ projectsDir: folder }));

const coverFile = join(home.root, 'cover.jpg');
execFileSync('convert', ['-size', '1000x1400', 'xc:', '+noise', 'Random', '-quality', '92', coverFile]);
const cover = [...readFileSync(coverFile)];
console.log(`cover: ${(statSync(coverFile).size / 1e6).toFixed(2)} MB JPEG, 1000x1400`);

const app = await startApp({ env: home.env });
try {
  const made = await app.executeAsync(
    `const [folder, cover, done] = arguments;
     (async () => {
       const t = window.__TLW__;
       const bytes = new Uint8Array(cover);
       for (let i = 0; i < 30; i++) {
         await t.invoke('open_project', { filepath: folder + '/novel-' + String(i).padStart(2, '0') + '.tlw' });
         await t.invoke('set_book_cover', { data: bytes, mimeType: 'image/jpeg' });
       }
       await t.invoke('open_project', { filepath: folder + '/long.tlw' });
       for (let i = 1; i <= 60; i++) await t.invoke('add_chapter', { title: 'Chapter ' + i });
       await t.invoke('close_project', {});
       done('ok');
     })().catch((e) => done(String(e)));`,
    [folder, cover],
  );
  if (made !== 'ok') {
    throw new Error(made);
  }

  const cards = [];
  const covers = [];
  for (let r = 0; r < 5; r++) {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/project/none.tlw' });
    const t0 = performance.now();
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    let t1 = null;
    for (;;) {
      const state = await app.execute(
        `const cards = document.querySelectorAll('.project-card');
         const imgs = [...document.querySelectorAll('.project-card img')];
         return { cards: cards.length, painted: imgs.filter((i) => i.complete && i.naturalWidth > 0).length };`,
      );
      if (t1 === null && state.cards === 31) {
        t1 = performance.now();
      }
      if (state.painted === 30) {
        cards.push(t1 - t0);
        covers.push(performance.now() - t0);
        break;
      }
      if (performance.now() - t0 > 30_000) {
        throw new Error('covers never painted: ' + JSON.stringify(state));
      }
    }
  }
  console.log(`home, 30 projects with 2 MB covers, load to cards shown: ${fmt(cards)}`);
  console.log(`home, 30 projects with 2 MB covers, load to every cover painted: ${fmt(covers)}`);

  const opens = [];
  for (let r = 0; r < 7; r++) {
    await app.call('POST', '/url', { url: 'tlw-app://localhost/' });
    // Once the covers are in, so that the open does not wait behind the card queries.
    await app.waitFor(
      "return [...document.querySelectorAll('.project-card img')].filter((i) => i.complete && i.naturalWidth > 0).length === 30",
      30_000,
    );
    const ms = await app.executeAsync(
      `const done = arguments[0];
       const link = [...document.querySelectorAll('.project-card a.open')].find((a) => a.textContent.includes('long.tlw'));
       const t0 = performance.now();
       link.click();
       const check = () =>
         document.querySelectorAll('.chapters-sidebar li.chapter-row').length === 60 && document.querySelector('.toolbar')
           ? done(performance.now() - t0)
           : requestAnimationFrame(check);
       requestAnimationFrame(check);`,
    );
    opens.push(ms);
  }
  console.log(`card click to the 60-chapter frame loaded with its sidebar: ${fmt(opens)}`);
} finally {
  await app.close();
}
