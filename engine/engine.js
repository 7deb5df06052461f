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

const fontBlobs = [];
let compiler = null;
let lastDoc = null;
const mapped = new Set(); // in-memory files of the compile before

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
// diagnostic points into the main file (null otherwise). The private root is taken out of messages,
// so a missing file is named by its virtual path.
function diagnosticsOf(nodeError, mainText) {
  if (!nodeError) return [];
  return compiler.fetchDiagnostics(nodeError).map((d) => {
    let offset = null;
    const inMain = d.path === MAIN && !d.package;
    if (inMain && d.range && d.range.start) {
      offset = Math.max(0, byteOffset(mainText, d.range.start.line, d.range.start.character) - PRELUDE_BYTES);
    }
    const message = String(d.message).split(ROOT + '/').join('').split(ROOT).join('');
    const error = d.severity === 1 || d.severity === 'error';
    return { message, error, offset };
  });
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

  // {markup, labels, paragraphs, files, svg}: compiles with exactly the in-memory files named; `ms`
  // takes in the introspection query. Without `svg` the pages stay unrendered until `render`.
  compile(req) {
    const keep = new Set(req.files || []);
    for (const p of mapped) {
      if (!keep.has(p)) {
        compiler.unmapShadow(path.join(ROOT, p));
        mapped.delete(p);
      }
    }
    const text = PRELUDE + req.markup + introspectionBlock(req.labels || [], req.paragraphs || 0);
    compiler.mapShadow(MAIN, Buffer.from(text));
    const started = Date.now();
    const result = compiler.compile({ mainFilePath: MAIN });
    const ms = Date.now() - started;
    if (result.hasError()) {
      lastDoc = null;
      const diagnostics = diagnosticsOf(result.takeDiagnostics(), text).filter((d) => d.error);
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
    // The cache is trimmed once the answer is on its way, so the back end does not wait for it. Only
    // what this compile used is kept: the next compile (a widow-fitting pass, or the book after an
    // edit) reuses it, and older results would only grow the process by a third of a book a pass.
    setImmediate(() => compiler.evictCache(1));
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
    return [{}, bytes];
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
