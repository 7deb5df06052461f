'use strict';
// The typesetting helper: one Typst compiler in a process of its own, driven by the back end over
// stdin/stdout. A frame is a 32-bit little-endian length and that many bytes; a request or answer is
// a JSON frame, and a JSON frame with "bytes": N is followed by one raw frame of N bytes. Requests
// are handled one at a time, in order. Anything written to stderr ends up in the back end's log.
//
// Usage: node engine.js ROOT, where ROOT is an empty folder inside a private one. It becomes the
// compiler's workspace, so a markup can read nothing from disk: the main file, the prelude and the
// images are all in-memory files. The rendered pages of a compile are written beside ROOT, to
// pages.svg in the private folder. The environment chooses the package folders (XDG_CACHE_HOME, XDG_DATA_HOME),
// the system fonts (FONTCONFIG_FILE) and the proxy that keeps downloads from happening.
const fs = require('fs');
const path = require('path');
const { NodeCompiler } = require('@myriaddreamin/typst-ts-node-compiler');

const ROOT = process.argv[2];
if (!ROOT) {
  process.stderr.write('[engine] usage: node engine.js ROOT\n');
  process.exit(2);
}
const MAIN = path.join(ROOT, 'main.typ');
const PAGES_FILE = path.join(path.dirname(ROOT), 'pages.svg');
const PRELUDE_PATH = path.join(ROOT, '__tlw_prelude.typ');
// Written before the markup, on a line of its own so that the markup's first line starts a line
// (a heading there stays a heading); offsets are answered in bytes of the markup, prelude taken off.
// The imported module shadows `datetime` so that asking for today's date fails; `date: none` keeps the
// PDF free of time stamps.
const PRELUDE = '#import "/__tlw_prelude.typ" as datetime\n#set document(date: none)\n';
const PRELUDE_BYTES = Buffer.byteLength(PRELUDE);
const PRELUDE_SOURCE = '#let today(..args) = panic("unable to get the current date")\n';

// A part of the markup moved into a source of its own (a chapter's body) begins with these imports:
// the prelude, and the names the markup defines before its first page, which the part may use. On
// the first line, so that line and column stay those of the part.
const DEFS_PATH = path.join(ROOT, '__tlw_defs.typ');
const PART_PREFIX = '#import "/__tlw_prelude.typ" as datetime;#import "/__tlw_defs.typ": *;';
const PART_PREFIX_BYTES = Buffer.byteLength(PART_PREFIX);

// How many compiles back the compiler's cache keeps what they used, while the process holds less
// than two thirds of the 1.5 GB at which the back end stops it.
const KEPT_COMPILES = 8;
const KEEP_COMPILES_BELOW = 1024 * 1024 * 1024;

const fontBlobs = [];
let compiler = null;
let lastDoc = null;
const mapped = new Set(); // in-memory files of the compile before
const sources = new Map(); // sources of the compile before beside the main file: path -> bytes

// A Typst string literal.
function typstString(s) {
  return '"' + s.replace(/[\\"]/g, (c) => '\\' + c).replace(/\n/g, '\\n').replace(/\r/g, '\\r') + '"';
}

// Finds the page of every section label and paragraph label: each resolves to the 0-based page of
// its one element, or none when the label is missing or used more than once. It also lists the
// counted body lines: the line numbering the markup switches on for some paragraphs draws nothing
// but a "tlw-line" mark at each line's baseline, whose 0-based page and y (points) are answered.
function introspectionBlock(labels, paragraphs) {
  const pageOf = 'l => { let r = query(label(l)); if r.len() == 1 { r.first().location().page() - 1 } else { none } }';
  const list = labels.map(typstString).join(', ') + (labels.length === 1 ? ',' : '');
  return (
    '\n#context [#metadata((\n' +
    '  sections: (' + list + ').map(' + pageOf + '),\n' +
    '  paras: range(' + paragraphs + ').map(i => "tlw-par-" + str(i)).map(' + pageOf + '),\n' +
    '  lines: query(<tlw-line>).map(m => { let p = m.location().position(); (p.page - 1, p.y.pt()) }),\n' +
    '))<tlw-introspect>]\n'
  );
}

// Byte offset in `text` of a 0-based line and a column counted in Unicode scalar values.
function byteOffset(text, line, character) {
  let pos = 0;
  for (let l = 0; l < line; l++) {
    const nl = text.indexOf('\n', pos);
    if (nl < 0) return Buffer.byteLength(text);
    pos = nl + 1;
  }
  let i = pos;
  for (let c = 0; c < character && i < text.length; c++) {
    const code = text.codePointAt(i);
    i += code > 0xffff ? 2 : 1;
  }
  return Buffer.byteLength(text.slice(0, i));
}

// The diagnostics of a failed compile: message, severity, and the byte offset in the markup when the
// diagnostic points into it (null otherwise). `files` maps each source of the compile to its text
// and to where its bytes stand in the markup. The private root is taken out of messages, so a
// missing file is named by its virtual path.
function diagnosticsOf(nodeError, files) {
  if (!nodeError) return [];
  return compiler.fetchDiagnostics(nodeError).map((d) => {
    let offset = null;
    const file = !d.package && files.get(d.path);
    if (file && d.range && d.range.start) {
      const at = byteOffset(file.text, d.range.start.line, d.range.start.character);
      offset = file.toMarkup(at);
    }
    const message = String(d.message).split(ROOT + '/').join('').split(ROOT).join('');
    const error = d.severity === 1 || d.severity === 'error';
    return { message, error, offset, fromDefinitions: d.path === DEFS_PATH };
  });
}

// Puts each part [start, end) of the markup (byte offsets, in order, not overlapping) into a source
// of its own, included where it stood, and the leading `definitions` bytes into the module the parts
// import. The engine then parses, evaluates and lays out again only the parts whose text changed,
// and the main file keeps the same shape from one compile to the next. Answers the main file's text
// and how each source's byte offsets map back into the markup.
function splitSources(markup, parts, definitions) {
  const bytes = Buffer.from(markup);
  const files = new Map();
  const wanted = new Map();
  const pieces = [Buffer.from(PRELUDE)];
  // Main-file byte ranges [from, to) that came from the markup at `at`.
  const runs = [];
  let mainBytes = PRELUDE_BYTES;
  let pos = 0;
  const keep = (from, to) => {
    runs.push({ from: mainBytes, to: mainBytes + (to - from), at: from });
    pieces.push(bytes.subarray(from, to));
    mainBytes += to - from;
  };
  const defsEnd = Math.min(Math.max(0, definitions || 0), bytes.length);
  if (parts.length > 0) {
    const text = PRELUDE + bytes.subarray(0, defsEnd).toString();
    wanted.set(DEFS_PATH, Buffer.from(text));
    files.set(DEFS_PATH, { text, toMarkup: (b) => Math.max(0, b - PRELUDE_BYTES) });
  }
  parts.forEach(([start, end], k) => {
    if (!(start >= pos && end >= start && end <= bytes.length)) throw new Error('the markup parts are out of order');
    keep(pos, start);
    const file = path.join(ROOT, `__tlw_part_${k}.typ`);
    const text = PART_PREFIX + bytes.subarray(start, end).toString();
    wanted.set(file, Buffer.from(text));
    files.set(file, { text, toMarkup: (b) => start + Math.max(0, b - PART_PREFIX_BYTES) });
    // In braces: a bare include statement would take the line break after it along.
    const include = Buffer.from(`#{include "/__tlw_part_${k}.typ"}`);
    pieces.push(include);
    mainBytes += include.length;
    pos = end;
  });
  keep(pos, bytes.length);
  // A source whose text is the same is left alone, so the engine keeps what it made of it.
  for (const [file, text] of wanted) {
    const old = sources.get(file);
    if (!old || !old.equals(text)) compiler.mapShadow(file, text);
    sources.set(file, text);
  }
  for (const file of [...sources.keys()]) {
    if (!wanted.has(file)) {
      compiler.unmapShadow(file);
      sources.delete(file);
    }
  }
  const mainToMarkup = (b) => {
    for (const r of runs) if (b >= r.from && b <= r.to) return r.at + (b - r.from);
    return null;
  };
  return { main: Buffer.concat(pieces).toString(), files, mainToMarkup };
}

// The whole document's SVG split into one standalone SVG per page: the shared head (styles and
// glyph definitions) followed by that page's group moved to the top.
function splitPages(svg) {
  const first = svg.indexOf('<g class="typst-page"');
  if (first < 0) return [];
  const openEnd = svg.indexOf('>') + 1;
  const head = svg.slice(openEnd, first);
  const end = svg.lastIndexOf('</svg>');
  const body = svg.slice(first, end);
  const starts = [];
  for (let i = body.indexOf('<g class="typst-page"'); i >= 0; i = body.indexOf('<g class="typst-page"', i + 1)) {
    starts.push(i);
  }
  return starts.map((s, k) => {
    const group = body.slice(s, k + 1 < starts.length ? starts[k + 1] : body.length);
    const w = /data-page-width="([^"]+)"/.exec(group);
    const h = /data-page-height="([^"]+)"/.exec(group);
    const width = w ? w[1] : '0';
    const height = h ? h[1] : '0';
    const moved = group.replace(/transform="translate\(([^,]+), ?[^)]+\)"/, 'transform="translate($1, 0)"');
    return (
      `<svg class="typst-doc" viewBox="0 0 ${width} ${height}" width="${width}" height="${height}" ` +
      'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ' +
      'xmlns:h5="http://www.w3.org/1999/xhtml">' +
      head +
      moved +
      '</svg>'
    );
  });
}

// Renders every page of `doc` into the pages file: {sizes, svgMs}. Tens of megabytes: they go
// through a file in the private folder (beside the workspace, never in it), which the back end
// reads in one go, instead of through the socket a buffer at a time.
function renderPages(doc) {
  const started = Date.now();
  const fd = fs.openSync(PAGES_FILE, 'w', 0o600);
  let sizes;
  try {
    sizes = splitPages(compiler.svg(doc)).map((page) => {
      const bytes = Buffer.from(page);
      fs.writeSync(fd, bytes);
      return bytes.length;
    });
  } finally {
    fs.closeSync(fd);
  }
  return { sizes, svgMs: Date.now() - started };
}

function rss() {
  return process.memoryUsage.rss();
}

const handlers = {
  addFont(req, bytes) {
    fontBlobs.push(bytes);
    return {};
  },

  init() {
    const started = Date.now();
    compiler = NodeCompiler.create({ workspace: ROOT, fontArgs: [{ fontBlobs }] });
    compiler.mapShadow(PRELUDE_PATH, Buffer.from(PRELUDE_SOURCE));
    return { ms: Date.now() - started };
  },

  setFile(req, bytes) {
    compiler.mapShadow(path.join(ROOT, req.path), bytes);
    mapped.add(req.path);
    return {};
  },

  // {markup, labels, paragraphs, files, svg, parts, definitions}: compiles with exactly the in-memory
  // files named, the markup's parts in sources of their own (splitSources); `ms` takes in the
  // introspection query. Without `svg` the pages stay unrendered until `render`.
  compile(req) {
    const keep = new Set(req.files || []);
    for (const p of mapped) {
      if (!keep.has(p)) {
        compiler.unmapShadow(path.join(ROOT, p));
        mapped.delete(p);
      }
    }
    const split = splitSources(req.markup, req.parts || [], req.definitions || 0);
    const text = split.main + introspectionBlock(req.labels || [], req.paragraphs || 0);
    split.files.set(MAIN, { text, toMarkup: split.mainToMarkup });
    compiler.mapShadow(MAIN, Buffer.from(text));
    const started = Date.now();
    const result = compiler.compile({ mainFilePath: MAIN });
    const ms = Date.now() - started;
    if (result.hasError()) {
      lastDoc = null;
      let diagnostics = diagnosticsOf(result.takeDiagnostics(), split.files).filter((d) => d.error);
      // The definitions module is a copy of the main file's beginning: its errors are the main
      // file's too, and are given once.
      const own = diagnostics.filter((d) => !d.fromDefinitions);
      if (own.length > 0) diagnostics = own;
      diagnostics = diagnostics.map(({ message, error, offset }) => ({ message, error, offset }));
      compiler.evictCache(10);
      return { ok: false, ms, diagnostics, rss: rss() };
    }
    const doc = result.result;
    lastDoc = doc;
    const intro = compiler.query(doc, { selector: '<tlw-introspect>', field: 'value' })[0] || {};
    const answer = {
      ok: true,
      ms: Date.now() - started,
      pages: doc.numOfPages,
      sections: intro.sections || [],
      paras: intro.paras || [],
      linePages: (intro.lines || []).map((l) => l[0]),
      lineYs: (intro.lines || []).map((l) => l[1]),
    };
    if (req.svg) Object.assign(answer, renderPages(doc));
    // The cache is trimmed once the answer is on its way, so the back end does not wait for it. What
    // the last few compiles used is kept: a typesetting is up to eight compiles (the book, six
    // widow-fitting passes, one recount), and the next typesetting after an edit goes through the
    // same states of every chapter it did not touch, so it finds their layouts here. Kept for one
    // compile only, the passes laid out again every chapter after one whose line count changed.
    // A process already large keeps only what this compile used, so that it stays well inside the
    // back end's memory limit instead of being replaced by a cold one.
    const kept = rss() < KEEP_COMPILES_BELOW ? KEPT_COMPILES : 1;
    setImmediate(() => compiler.evictCache(kept));
    answer.rss = rss();
    return answer;
  },

  // The pages of the compile before, when it succeeded and was not rendered with it.
  render() {
    if (!lastDoc) return { error: 'no compiled document' };
    return { ...renderPages(lastDoc), rss: rss() };
  },

  // {families}: the names the compiler knows as font families, in the order given.
  probeFonts(req) {
    const families = req.families || [];
    const lines = families.map((f) => '#text(font: ' + typstString(f) + ', fallback: false)[x]').join('\n');
    compiler.mapShadow(MAIN, Buffer.from(lines + '\n'));
    const result = compiler.compile({ mainFilePath: MAIN });
    if (result.hasError()) throw new Error('the font probe did not compile');
    const unknown = new Set();
    const diags = result.takeWarnings();
    if (diags) {
      for (const d of compiler.fetchDiagnostics(diags)) {
        if (/unknown font family/.test(d.message) && d.range && d.range.start) unknown.add(d.range.start.line);
      }
    }
    return { families: families.filter((f, i) => !unknown.has(i)) };
  },

  // The PDF of the compile before, when it succeeded (no accessibility tags; `date: none` leaves out
  // the time stamps).
  pdf() {
    if (!lastDoc) return { error: 'no compiled document' };
    const bytes = compiler.pdf(lastDoc, { pdfTags: false });
    return [{ rss: rss() }, bytes];
  },
};

function send(header, raw) {
  const json = Buffer.from(JSON.stringify(raw ? { ...header, bytes: raw.length } : header));
  const len = Buffer.alloc(4);
  len.writeUInt32LE(json.length, 0);
  const parts = [len, json];
  if (raw) {
    const rawLen = Buffer.alloc(4);
    rawLen.writeUInt32LE(raw.length, 0);
    parts.push(rawLen, raw);
  }
  process.stdout.write(Buffer.concat(parts));
}

function handle(req, bytes) {
  const handler = handlers[req.cmd];
  let out;
  try {
    if (!handler) throw new Error('unknown request ' + req.cmd);
    if (!compiler && req.cmd !== 'addFont' && req.cmd !== 'init') throw new Error('the compiler is not initialised');
    out = handler(req, bytes);
  } catch (e) {
    out = { error: String((e && e.message) || e) };
  }
  const [header, raw] = Array.isArray(out) ? out : [out, null];
  send({ id: req.id, ...header }, raw);
}

// Frame reader: a request whose header announces bytes waits for its raw frame.
let buffer = Buffer.alloc(0);
let pending = null;
process.stdin.on('data', (chunk) => {
  buffer = buffer.length ? Buffer.concat([buffer, chunk]) : chunk;
  while (buffer.length >= 4) {
    const len = buffer.readUInt32LE(0);
    if (buffer.length < 4 + len) break;
    const frame = buffer.subarray(4, 4 + len);
    buffer = buffer.subarray(4 + len);
    if (pending) {
      const req = pending;
      pending = null;
      handle(req, Buffer.from(frame));
      continue;
    }
    let req;
    try {
      req = JSON.parse(frame.toString('utf8'));
    } catch (e) {
      process.stderr.write('[engine] malformed request: ' + e.message + '\n');
      process.exit(3);
    }
    if (typeof req.bytes === 'number') {
      pending = req;
    } else {
      handle(req, null);
    }
  }
});
process.stdin.on('end', () => process.exit(0));
