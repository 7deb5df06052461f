'use strict';
// The pipeline's engine work without our back end: node pipeline_bare.js ENGINE_DIR FILES_DIR LABELS_FILE
// PARAGRAPHS. Every file of FILES_DIR is an in-memory file at "/<name>" (the compile's pictures).
// For each stdin line "compile MARKUP_FILE" it compiles the markup with the same label block as the
// engine and answers "COMPILE_MS PAGES"; for "svg" it renders the last document's whole-document SVG
// and splits it into pages, answering "SVG_MS PAGES"; for "pdf" it exports the last document and
// answers "PDF_MS BYTES"; for "rss" it answers its resident memory in bytes. It writes "ready" once
// its compiler is made.
const fs = require('fs');
const os = require('os');
const path = require('path');
const [engineDir, filesDir, labelsFile, parasArg] = process.argv.slice(2);
const { NodeCompiler } = require(path.join(engineDir, 'node_modules/@myriaddreamin/typst-ts-node-compiler'));

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-bare-'));
const fontDir = '/usr/share/fonts/truetype/liberation2';
const fontBlobs = ['Regular', 'Bold', 'Italic', 'BoldItalic'].map((f) =>
  fs.readFileSync(path.join(fontDir, `LiberationSerif-${f}.ttf`)),
);
const compiler = NodeCompiler.create({ workspace: root, fontArgs: [{ fontBlobs }] });
for (const name of fs.readdirSync(filesDir)) {
  compiler.mapShadow(path.join(root, name), fs.readFileSync(path.join(filesDir, name)));
}
const labels = fs.readFileSync(labelsFile, 'utf8').split('\n').filter((l) => l);
const pageOf = 'l => { let r = query(label(l)); if r.len() == 1 { r.first().location().page() - 1 } else { none } }';
const block =
  '\n#context [#metadata((\n  sections: (' +
  labels.map((l) => JSON.stringify(l)).join(', ') +
  (labels.length === 1 ? ',' : '') +
  ').map(' +
  pageOf +
  '),\n  paras: range(' +
  Number(parasArg) +
  ').map(i => "tlw-par-" + str(i)).map(' +
  pageOf +
  '),\n))<tlw-introspect>]\n';
const main = path.join(root, 'main.typ');

function split(svg) {
  const first = svg.indexOf('<g class="typst-page"');
  const head = svg.slice(svg.indexOf('>') + 1, first);
  const body = svg.slice(first, svg.lastIndexOf('</svg>'));
  const pages = [];
  let s = body.indexOf('<g class="typst-page"');
  while (s >= 0) {
    const n = body.indexOf('<g class="typst-page"', s + 1);
    pages.push('<svg>' + head + body.slice(s, n < 0 ? body.length : n) + '</svg>');
    s = n;
  }
  return pages;
}

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
let doc = null;
let pending = '';
process.stdin.on('data', (chunk) => {
  pending += chunk;
  let nl;
  while ((nl = pending.indexOf('\n')) >= 0) {
    const [cmd, arg] = pending.slice(0, nl).split(' ');
    pending = pending.slice(nl + 1);
    if (cmd === 'compile') {
      const markup = '#set document(date: none)\n' + fs.readFileSync(arg, 'utf8') + block;
      compiler.mapShadow(main, Buffer.from(markup));
      const t0 = process.hrtime.bigint();
      const r = compiler.compile({ mainFilePath: main });
      if (r.hasError()) throw new Error('compile failed');
      doc = r.result;
      compiler.query(doc, { selector: '<tlw-introspect>', field: 'value' });
      const compileMs = ms(t0);
      compiler.evictCache(10);
      process.stdout.write(`${compileMs} ${doc.numOfPages}\n`);
    } else if (cmd === 'svg') {
      const t0 = process.hrtime.bigint();
      const pages = split(compiler.svg(doc)).map((p) => Buffer.from(p));
      process.stdout.write(`${ms(t0)} ${pages.length}\n`);
    } else if (cmd === 'pdf') {
      const t0 = process.hrtime.bigint();
      const bytes = compiler.pdf(doc, { pdfTags: false });
      process.stdout.write(`${ms(t0)} ${bytes.length}\n`);
    } else if (cmd === 'rss') {
      process.stdout.write(`${process.memoryUsage.rss()}\n`);
    }
  }
});
process.stdout.write('ready\n');
