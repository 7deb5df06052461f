// The page preview in the running application: an <img> on "tlw://localhost/preview/page/0.svg"
// shows the first page of the book compiled last, and after the next compile (here with another
// page size and another title page) the same page under a new "?v=" shows the new page.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, shotsDir as shots, startApp } from './driver.mjs';

describe('page preview', () => {
  let app;
  let home;

  const invoke = async (cmd, args) => {
    const answer = await app.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);
    assert.ok(!('err' in answer), `${cmd}: ${answer.err}`);
    return answer.ok;
  };

  /** Shows page 0 under "?v=N" at the top left; answers its natural size once painted. */
  const showPage = (v) =>
    app.executeAsync(
      `const done = arguments[1];
       let img = document.getElementById('preview');
       if (!img) {
         img = document.createElement('img');
         img.id = 'preview';
         img.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;background:white';
         document.body.appendChild(img);
       }
       img.onload = () => requestAnimationFrame(() => requestAnimationFrame(() => done([img.naturalWidth, img.naturalHeight])));
       img.onerror = () => done('error');
       img.src = 'tlw://localhost/preview/page/0.svg?v=' + arguments[0];`,
      [v],
    );

  /** The view cropped to the picture, saved as NAME.png (and among the shots when asked). */
  const shoot = async (name, [w, h]) => {
    const page = join(home.root, 'page.png');
    writeFileSync(page, Buffer.from(await app.call('GET', '/screenshot'), 'base64'));
    const file = join(home.root, `${name}.png`);
    execFileSync('convert', [page, '-crop', `${w}x${h}+0+0`, '+repage', file]);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      execFileSync('cp', [file, join(shots, `${name}.png`)]);
    }
    return file;
  };

  /** How many pixels of the picture are dark (text). */
  const darkPixels = (file) =>
    Number(execFileSync('convert', [file, '-colorspace', 'Gray', '-threshold', '50%', '-negate', '-format', '%[fx:round(mean*w*h)]', 'info:']).toString());

  before(async () => {
    home = freshHome();
    app = await startApp({ env: home.env });
    await invoke('open_project', { filepath: join(home.root, 'p.tlw') });
    await invoke('seed_format_profiles', {});
  });
  after(() => app?.close());

  it('shows the page of the last compile under each new ?v=', async () => {
    // Before any compile the page does not load.
    assert.equal(await showPage(0), 'error');

    await invoke('update_format_page', {
      id: 1, pageRole: 'title', title: 'Title Page', content: 'HARBOUR', position: 'front', includeIn: 'both',
      verticalAlign: 'center', ebookMetadataTag: '',
    });
    const first = await invoke('compile_preview', { profileId: 1 });
    assert.ok(first.page_count >= 1);
    assert.deepEqual(await showPage(1), [432, 648]);
    const firstShot = await shoot('preview-first', [432, 648]);
    const firstInk = darkPixels(firstShot);
    assert.ok(firstInk > 50, `the first page shows its text (${firstInk} dark pixels)`);

    await invoke('update_format_page', {
      id: 1, pageRole: 'title', title: 'Title Page', content: 'HARBOUR WALL AND LANTERN', position: 'front',
      includeIn: 'both', verticalAlign: 'center', ebookMetadataTag: '',
    });
    await invoke('compile_preview', { profileId: 2 });
    // The old address may still be cached; the new one shows the new page.
    assert.deepEqual(await showPage(2), [396, 612]);
    const secondShot = await shoot('preview-second', [396, 612]);
    const secondInk = darkPixels(secondShot);
    assert.ok(secondInk > firstInk, `the longer title shows (${secondInk} against ${firstInk} dark pixels)`);
  });
});
