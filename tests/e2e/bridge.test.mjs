// The command bridge from a page of the main window: answers, errors, bytes both ways, the
// capability's refusals, the file-system scope, the dialog service and the opener.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startApp } from './driver.mjs';

describe('bridge', () => {
  let app;
  let home;

  before(async () => {
    home = freshHome();
    app = await startApp({ env: home.env });
  });
  after(() => app?.close());

  const call = (cmd, args) => app.bridge('(t, cmd, args) => t.invoke(cmd, args)', [cmd, args]);

  it('opens the main window maximised on the entry page with its product title', async () => {
    const [href, label, type] = await app.executeAsync(
      `const done = arguments[0];
       fetch('/').then((r) => done([location.href, window.__TLW__.label, r.headers.get('content-type')]));`,
    );
    assert.equal(href, 'tlw-app://localhost/');
    assert.equal(label, 'main');
    assert.equal(type, 'text/html');
    assert.deepEqual(await call('plugin:window|title'), { ok: 'Tallowby' });
    assert.deepEqual(await call('plugin:window|is_maximized'), { ok: true });
    const [width, screenWidth] = await app.execute('return [window.outerWidth, screen.availWidth]');
    assert.equal(width, screenWidth);
    assert.deepEqual(await call('plugin:app|version'), { ok: '0.1.23' });
  });

  it('resolves with JSON answers and rejects with the error text', async () => {
    const rows = [
      [['test_echo:add_alias', { entityId: 7, alias: 'Kit' }], { ok: { entityId: 7, alias: 'Kit' } }],
      [['test_echo:set_entity_primary_photo', { id: 1 }], { ok: { id: 1, imageId: null } }],
      [['test_error', {}], { err: 'test error text' }],
      [['nope', {}], { err: 'Command nope not found' }],
      [['Test_error', {}], { err: 'Command Test_error not found' }],
      [['test_panic', {}], { err: 'test panic inside a command' }],
      [
        ['test_echo:add_alias', { entity_id: 7, alias: 'Kit' }],
        { err: 'invalid args `entityId` for command `test_echo:add_alias`: command test_echo:add_alias missing required key entityId' },
      ],
    ];
    for (const [[cmd, args], expected] of rows) {
      assert.deepEqual(await call(cmd, args), expected, cmd);
    }
  });

  it('carries bytes both ways and answers raw bytes as bytes', async () => {
    assert.deepEqual(await call('test_raw'), { ok: { bytes: [0, 1, 2, 250, 255] } });
    const echoed = await app.bridge(
      `(t) => t.invoke('test_echo:update_chapter_content', { id: 3, content: new Uint8Array([0, 7, 255]) })
         .then((v) => ({ isBytes: v.content instanceof Uint8Array, content: Array.from(v.content), id: v.id }))`,
    );
    assert.deepEqual(echoed, { ok: { isBytes: true, content: [0, 7, 255], id: 3 } });
    // Arrays of numbers still decode as bytes, and a byte out of range is refused before the command.
    assert.deepEqual(await call('test_bytes_length', { bytes: [1, 2, 3, 4] }), { ok: 4 });
    const refused = await call('test_bytes_length', { bytes: [1, 256] });
    assert.match(refused.err, /^invalid args `bytes` for command `test_bytes_length`: /);
    const big = await app.bridge(
      `async (t) => { const u = await t.invoke('test_make_bytes', { n: 1 << 20 });
         const n = await t.invoke('test_bytes_length', { bytes: u });
         return [u instanceof Uint8Array, u.length, u[1000], n]; }`,
    );
    assert.deepEqual(big, { ok: [true, 1 << 20, 1000 % 256, 1 << 20] });
  });

  it('refuses operations the capability does not grant, with the exact texts', async () => {
    const rows = [
      [['plugin:log|log', { level: 'info', message: 'x' }], 'Command plugin:log|log not allowed by ACL'],
      [['plugin:opener|open_path', { path: '/' }], 'Command plugin:opener|open_path not allowed by ACL'],
      [['plugin:fs|rename', {}], 'Command plugin:fs|rename not allowed by ACL'],
      [['plugin:window|set_title', { title: 'x' }], 'Command plugin:window|set_title not allowed by ACL'],
      [['plugin:opener|open_url', { url: 'file:///etc/passwd' }], 'Not allowed to open url file:///etc/passwd'],
      [['plugin:fs|read_text_file', { path: '/etc/passwd' }], 'forbidden path: /etc/passwd'],
      [
        ['plugin:fs|read_text_file', { path: join(home.env.HOME, '.hidden/secret') }],
        `forbidden path: ${join(home.env.HOME, '.hidden/secret')}`,
      ],
    ];
    for (const [[cmd, args], text] of rows) {
      assert.deepEqual(await call(cmd, args), { err: text }, cmd);
    }
    assert.deepEqual(await call('plugin:opener|open_url', { url: 'https://example.org/x' }), { ok: null });
    assert.deepEqual(await call('test_desktop_opened'), { ok: [{ open: 'https://example.org/x' }] });
  });

  it('reads and writes files in scope, relative to the application-data folder', async () => {
    const options = { baseDir: 'AppData' };
    assert.deepEqual(await call('plugin:fs|write_text_file', { path: 'settings.json', data: '{"a":1}', options }), { ok: null });
    assert.deepEqual(await call('plugin:fs|read_text_file', { path: 'settings.json', options }), { ok: '{"a":1}' });
    const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
    assert.equal(readFileSync(join(dataDir, 'settings.json'), 'utf8'), '{"a":1}');
    const bytes = await app.bridge(
      `async (t) => { await t.invoke('plugin:fs|write_file', { path: 'b.bin', data: new Uint8Array([5, 6]), options: { baseDir: 'AppData' } });
         return t.invoke('plugin:fs|read_file', { path: 'b.bin', options: { baseDir: 'AppData' } }); }`,
    );
    assert.deepEqual(bytes, { ok: { bytes: [5, 6] } });
  });

  it('resolves paths and walks folders, lines and open files', async () => {
    const dataDir = join(home.env.XDG_DATA_HOME, 'com.tallowby.app');
    const docs = join(home.env.HOME, 'Documents/book');
    const rows = [
      [['plugin:path|resolve_directory', { directory: 'AppData' }], { ok: dataDir }],
      [['plugin:path|resolve_directory', { directory: 'AppLog', path: 'Tallowby.log' }], { ok: join(dataDir, 'logs/Tallowby.log') }],
      [['plugin:path|resolve_directory', { directory: 'Nowhere' }], { err: 'unknown path' }],
      [['plugin:path|join', { paths: ['/a', 'b/../c', 'd.tlw'] }], { ok: '/a/c/d.tlw' }],
      [['plugin:path|basename', { path: '/a/b/My Book.tlw', ext: '.tlw' }], { ok: 'My Book' }],
      [['plugin:path|extname', { path: '/a/b.epub' }], { ok: 'epub' }],
      [['plugin:path|dirname', { path: '/a/b.epub' }], { ok: '/a' }],
      [['plugin:path|is_absolute', { path: 'a/b' }], { ok: false }],
      [['plugin:fs|mkdir', { path: docs, options: { recursive: true } }], { ok: null }],
      [['plugin:fs|exists', { path: docs }], { ok: true }],
      [['plugin:fs|write_text_file', { path: join(docs, 'notes.txt'), data: 'one\ntwo\r\n' }], { ok: null }],
      [['plugin:fs|write_text_file', { path: join(docs, 'notes.txt'), data: 'three', options: { append: true } }], { ok: null }],
      [['plugin:fs|read_text_file', { path: join(docs, 'notes.txt') }], { ok: 'one\ntwo\r\nthree' }],
      [['plugin:fs|read_text_file_lines', { path: join(docs, 'notes.txt') }], { ok: 1 }],
      [['plugin:fs|read_text_file_lines_next', { rid: 1 }], { ok: { line: 'one' } }],
      [['plugin:fs|read_text_file_lines_next', { rid: 1 }], { ok: { line: 'two' } }],
      [['plugin:fs|read_text_file_lines_next', { rid: 1 }], { ok: { line: 'three' } }],
      [['plugin:fs|read_text_file_lines_next', { rid: 1 }], { ok: { line: null } }],
      [['plugin:fs|read_text_file_lines_next', { rid: 1 }], { err: 'resource id 1 is invalid' }],
      [['plugin:fs|open', { path: join(docs, 'log.txt'), options: { write: true, create: true } }], { ok: 2 }],
      [['plugin:fs|write', { rid: 2, data: [104, 105] }], { ok: 2 }],
      [['plugin:resources|close', { rid: 2 }], { ok: null }],
      [['plugin:fs|read_text_file', { path: join(docs, 'log.txt') }], { ok: 'hi' }],
      [['plugin:fs|remove', { path: docs }], { err: `failed to remove path: ${docs}: Directory not empty` }],
      [['plugin:fs|remove', { path: docs, options: { recursive: true } }], { ok: null }],
      [['plugin:fs|exists', { path: docs }], { ok: false }],
    ];
    for (const [[cmd, args], expected] of rows) {
      assert.deepEqual(await call(cmd, args), expected, `${cmd} ${JSON.stringify(args)}`);
    }
  });

  it('writes no file over a project and reads no named pipe', async () => {
    const docs = join(home.env.HOME, 'Documents/guarded');
    mkdirSync(docs, { recursive: true });
    const project = Buffer.concat([Buffer.from('SQLite format 3\0'), Buffer.alloc(84, 1)]);
    writeFileSync(join(docs, 'copy.epub'), project);
    execFileSync('mkfifo', [join(docs, 'pipe.txt')]);
    const refused = (name) => ({ err: `Cannot write over a project file: ${join(docs, name)}` });
    const rows = [
      [['plugin:fs|write_file', { path: join(docs, 'Book.tlw'), data: [80, 75] }], refused('Book.tlw')],
      [['plugin:fs|write_text_file', { path: join(docs, 'copy.epub'), data: 'x' }], refused('copy.epub')],
      [['plugin:fs|write_file', { path: join(docs, 'copy.epub'), data: [1], options: { append: true } }], refused('copy.epub')],
      [['plugin:fs|open', { path: join(docs, 'Book.tlw-wal'), options: { write: true, create: true } }], refused('Book.tlw-wal')],
      [
        ['plugin:fs|read_text_file', { path: join(docs, 'pipe.txt') }],
        { err: `failed to open file at path: ${join(docs, 'pipe.txt')}: not a regular file` },
      ],
      [['plugin:fs|write_file', { path: join(docs, 'book.epub'), data: [80, 75] }], { ok: null }],
    ];
    for (const [[cmd, args], expected] of rows) {
      assert.deepEqual(await call(cmd, args), expected, `${cmd} ${JSON.stringify(args)}`);
    }
    assert.deepEqual(readFileSync(join(docs, 'copy.epub')), project);
    assert.equal(existsSync(join(docs, 'Book.tlw')) || existsSync(join(docs, 'Book.tlw-wal')), false);
    assert.deepEqual([...readFileSync(join(docs, 'book.epub'))], [80, 75]);
  });

  it('answers dialogs through the dialog service and widens the scope to the choice', async () => {
    const outside = join(home.root, 'mnt/projects');
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, 'Book.tlw'), '');
    const listing = () => call('plugin:fs|read_dir', { path: outside });
    assert.deepEqual(await listing(), { err: `forbidden path: ${outside}` });
    await call('test_dialog_script', { answers: [{ paths: [outside] }, { path: join(home.root, 'out.docx') }, { confirmed: true }] });
    assert.deepEqual(await call('plugin:dialog|open', { options: { directory: true } }), { ok: outside });
    assert.deepEqual(await listing(), { ok: [{ name: 'Book.tlw', isDirectory: false, isFile: true, isSymlink: false }] });
    const save = await call('plugin:dialog|save', {
      options: { filters: [{ name: 'Word document', extensions: ['docx'] }] },
    });
    assert.deepEqual(save, { ok: join(home.root, 'out.docx') });
    assert.deepEqual(
      await call('plugin:fs|write_file', { path: join(home.root, 'out.docx'), data: [80, 75] }),
      { ok: null },
    );
    assert.deepEqual(
      await call('plugin:dialog|message', { message: 'Update now?', title: 'Update', okLabel: 'Update', cancelLabel: 'Later' }),
      { ok: true },
    );
    // Unscripted, a dialog answers as dismissed.
    assert.deepEqual(await call('plugin:dialog|open', { options: {} }), { ok: null });
    const requests = (await call('test_dialog_requests')).ok;
    assert.deepEqual(requests.map((r) => r.dialog), ['open', 'save', 'message', 'open']);
    assert.deepEqual(requests[1].filters, [{ name: 'Word document', extensions: ['docx'] }]);
  });

  it('writes its log file', () => {
    const log = readFileSync(join(home.env.XDG_DATA_HOME, 'com.tallowby.app/logs/Tallowby.log'), 'utf8');
    assert.match(log, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\.\d{3}\]\[INFO\]\[tlw::startup\] \[startup\] application data in /m);
  });
});
