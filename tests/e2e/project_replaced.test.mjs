// A project file replaced from outside while it is open in the real window, as a sync tool does it
// (a newer copy renamed over the file): the open project lets go of it while the window is idle, the
// next save is refused, nothing of the old project reaches the file put in place, and its card opens
// it as itself.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readFileSync, renameSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { projectHome, skipWithoutFrontend as skip, sqlite, startApp, until } from './driver.mjs';

const { home, folder, project: novel, writeSettings } = projectHome('novel.tlw');
const other = join(folder, 'other.tlw');
const put = join(home.env.HOME, 'put-in-place.tlw');

describe('a project file renamed over while it is open', { skip }, () => {
  let app;

  async function goHome() {
    await app.click('a.back');
    await app.find('.project-card');
  }

  before(async () => {
    writeSettings();
    app = await startApp({ env: home.env });
    await app.setSize(1400, 900);
    await app.newManuscript('Other');
    await app.click('.prose-editor');
    await app.insertText('A line of the other manuscript.');
    await until(() => (sqlite(other, 'SELECT SUM(length(content)) AS n FROM chapters')[0].n ?? 0) > 40);
    await goHome();
    await app.newManuscript('Novel');
  });

  after(() => app?.close());

  it('refuses the next save, leaves the new file as it was put there and opens it as itself', async () => {
    const stored = () => sqlite(novel, 'SELECT SUM(length(content)) AS n FROM chapters')[0].n ?? 0;
    const empty = stored();
    await app.click('.prose-editor');
    await app.insertText('The first line of the novel.');
    await until(() => stored() > empty);

    // The sync tool's way: a copy written beside the file, then renamed over it.
    copyFileSync(other, `${novel}.new`);
    copyFileSync(other, put);
    renameSync(`${novel}.new`, novel);

    // With the window idle, nothing of the old project stays beside the file put in place, and the
    // sqlite3 tool reads it as it was put there.
    await until(() => !existsSync(`${novel}-wal`) && !existsSync(`${novel}-shm`), 60_000);
    assert.ok(readFileSync(novel).equals(readFileSync(put)), 'the file put in place was changed while idle');
    assert.deepEqual(sqlite(novel, 'PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);

    await app.click('.prose-editor');
    await app.insertText(' Typed after the file was replaced.');
    await app.waitFor("return document.body.textContent.includes('replaced outside Tallowby')", 20_000);
    await app.shot('replaced-save-refused');

    // Nothing of the old project was written into the file or left beside it.
    assert.ok(readFileSync(novel).equals(readFileSync(put)), 'the file put in place was changed');
    assert.equal(existsSync(`${novel}-wal`) || existsSync(`${novel}-shm`), false);
    assert.deepEqual(sqlite(novel, 'PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);

    await goHome();
    assert.ok(readFileSync(novel).equals(readFileSync(put)), 'going home changed the file put in place');
    await app.execute(
      "[...document.querySelectorAll('.project-card')].find((c) => c.textContent.includes('novel.tlw')).querySelector('a.open').click(); return true;",
    );
    await app.waitFor("return document.querySelector('.project-title')?.textContent === 'Other'", 20_000);
    await app.find('.prose-editor', 20_000);
    await app.waitFor("return document.querySelector('.prose-editor').textContent.includes('A line of the other manuscript.')", 20_000);
    assert.equal(await app.execute("return document.body.textContent.includes('malformed')"), false);
    await app.shot('replaced-opened-as-itself');
    assert.deepEqual(sqlite(novel, 'PRAGMA integrity_check'), [{ integrity_check: 'ok' }]);
    assert.ok(statSync(novel).size >= statSync(put).size, 'the file shrank');
    assert.deepEqual(
      sqlite(novel, 'SELECT title FROM books').map((r) => r.title),
      ['Other'],
    );
  });
});
