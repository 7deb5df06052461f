// Stored images in the running application: a photo uploaded through the bridge (bytes travel in
// the compact form) is shown upright by an <img> on "tlw-image://localhost/v1/N", checked on a
// screenshot; a request carrying the image's entity tag answers 304; a stored type
// that is not an image is served as opaque bytes.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from './driver.mjs';

/** A 120x80 picture, red on the left and blue on the right once upright, stored turned with EXIF orientation 6. */
function turnedPhoto(dir) {
  const file = join(dir, 'photo.jpg');
  execFileSync('convert', ['-size', '120x80', 'xc:blue', '-fill', 'red', '-draw', 'rectangle 0,0 59,79', '-rotate', '270',
    '-quality', '95', file]);
  execFileSync('exiftool', ['-q', '-q', '-overwrite_original', '-n', '-Orientation=6', file]);
  return readFileSync(file);
}

/** The rounded colour of one pixel of a PNG file as "rgb" digits, e.g. "100" for red. */
function colourAt(file, x, y) {
  return execFileSync('convert', [file, '-format', `%[fx:round(p{${x},${y}}.r)]%[fx:round(p{${x},${y}}.g)]%[fx:round(p{${x},${y}}.b)]`, 'info:'])
    .toString();
}

describe('stored images', () => {
  let app;
  let home;
  let id;

  before(async () => {
    home = freshHome();
    app = await startApp({ env: home.env });
    const opened = await app.bridge('(t, path) => t.invoke("open_project", { filepath: path })', [join(home.root, 'p.tlw')]);
    assert.deepEqual(opened, { ok: null });
    const photo = turnedPhoto(home.root);
    const uploaded = await app.bridge(
      '(t, bytes) => t.invoke("upload_image", { bytes: new Uint8Array(bytes), mime: "image/jpeg" })',
      [Array.from(photo)],
    );
    id = uploaded.ok;
    assert.equal(typeof id, 'number', JSON.stringify(uploaded));
  });
  after(() => app?.close());

  it('shows the uploaded photo upright in an <img>', async () => {
    const size = await app.executeAsync(
      `const done = arguments[1];
       const img = document.createElement('img');
       img.id = 'stored';
       img.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;image-rendering:pixelated';
       // Answer once the loaded picture has been painted.
       img.onload = () => requestAnimationFrame(() => requestAnimationFrame(() => done([img.naturalWidth, img.naturalHeight])));
       img.onerror = () => done('error');
       img.src = 'tlw-image://localhost/v1/' + arguments[0];
       document.body.appendChild(img);`,
      [id],
    );
    assert.deepEqual(size, [120, 80]);
    // The whole view, cropped to the picture (placed at the top left); element screenshots of
    // the driver come out black under a virtual display.
    assert.equal(await app.execute('return document.getElementById("stored")?.isConnected === true'), true);
    const page = join(home.root, 'page.png');
    writeFileSync(page, Buffer.from(await app.call('GET', '/screenshot'), 'base64'));
    const shot = join(home.root, 'stored-image.png');
    execFileSync('convert', [page, '-crop', '120x80+0+0', '+repage', shot]);
    assert.equal(execFileSync('identify', ['-format', '%wx%h', shot]).toString(), '120x80');
    assert.equal(colourAt(shot, 30, 40), '100');
    assert.equal(colourAt(shot, 90, 40), '001');
  });

  it('answers 304 to the entity tag of the stored bytes and 200 otherwise', async () => {
    const stored = await app.bridge('(t, id) => t.invoke("get_image_blob", { id })', [id]);
    const etag = `"${createHash('sha256').update(Buffer.from(stored.ok.data.bytes)).digest('hex')}"`;
    const statuses = await app.executeAsync(
      `const done = arguments[2];
       const url = 'tlw-image://localhost/v1/' + arguments[0];
       const etag = arguments[1];
       (async () => {
         const out = [];
         for (const inm of [null, etag, 'W/' + etag]) {
           const r = await fetch(url, inm ? { headers: { 'If-None-Match': inm } } : {});
           const type = r.status === 304 ? 'none' : r.headers.get('content-type');
           out.push([r.status, type, (await r.arrayBuffer()).byteLength]);
         }
         const missing = await fetch('tlw-image://localhost/v1/' + arguments[0] + 'a');
         out.push([missing.status, await missing.text()]);
         return out;
       })().then(done, (e) => done(String(e)));`,
      [id, etag],
    );
    const bytes = stored.ok.data.bytes.length;
    assert.deepEqual(statuses, [[200, 'image/jpeg', bytes], [304, 'none', 0], [200, 'image/jpeg', bytes], [404, 'Not found']]);
  });

  it('serves a stored type that is not an image as opaque bytes', async () => {
    const page = Array.from(Buffer.from('<script>parent.__ran = true</script>'));
    const up = await app.bridge('(t, b) => t.invoke("upload_image", { bytes: new Uint8Array(b), mime: "text/html" })', [page]);
    const answer = await app.executeAsync(
      `const done = arguments[1];
       fetch('tlw-image://localhost/v1/' + arguments[0])
         .then((r) => done([r.status, r.headers.get('content-type')]), (e) => done(String(e)));`,
      [up.ok],
    );
    assert.deepEqual(answer, [200, 'application/octet-stream']);
  });
});
