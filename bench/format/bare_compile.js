'use strict';
// The same compile as the engine's, without the engine: node bare_compile.js ENGINE_DIR MARKUP LABELS
// PARAGRAPHS. For every line RUN on stdin it compiles the markup with " runRUN" appended (so every
// compile is a distinct one), renders the whole-document SVG and splits it into pages, and answers
// "MS PAGES SPLIT" on a line.
const fs = require('fs');
const os = require('os');
const path = require('path');
const [engineDir, markupFile, labelsArg, parasArg] = process.argv.slice(2);
const { NodeCompiler } = require(path.join(engineDir, 'node_modules/@myriaddreamin/typst-ts-node-compiler'));

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-bare-'));
const fontDir = '/usr/share/fonts/truetype/liberation2';
const fontBlobs = ['Regular', 'Bold', 'Italic', 'BoldItalic'].map((f) =>
  fs.readFileSync(path.join(fontDir, `LiberationSerif-${f}.ttf`)),
);
const compiler = NodeCompiler.create({ workspace: root, fontArgs: [{ fontBlobs }] });
const labels = labelsArg ? labelsArg.split(',') : [];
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
const markup = fs.readFileSync(markupFile, 'utf8');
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

compiler.mapShadow(main, Buffer.from('x'));
compiler.compile({ mainFilePath: main });
// One compile per input line "RUN": the markup with " runRUN" appended; answers its time in ms.
let pending = '';
process.stdin.on('data', (chunk) => {
  pending += chunk;
  let nl;
  while ((nl = pending.indexOf('\n')) >= 0) {
    const run = pending.slice(0, nl);
    pending = pending.slice(nl + 1);
    compiler.mapShadow(main, Buffer.from(markup + ' run' + run + block));
    const t0 = process.hrtime.bigint();
    const r = compiler.compile({ mainFilePath: main });
    if (r.hasError()) throw new Error('compile failed');
    const doc = r.result;
    compiler.query(doc, { selector: '<tlw-introspect>', field: 'value' });
    const pages = split(compiler.svg(doc)).map((p) => Buffer.from(p));
    compiler.evictCache(10);
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    process.stdout.write(`${ms} ${doc.numOfPages} ${pages.length}\n`);
  }
});
process.stdin.on('end', () => fs.rmSync(root, { recursive: true, force: true }));
