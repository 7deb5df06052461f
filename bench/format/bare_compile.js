'use strict';
// The same compile as the engine's, without the engine: node bare_compile.js ENGINE_DIR MARKUP LABELS
// PARAGRAPHS RUNS. Compiles the markup RUNS times (each time with a different last word, so every
// compile is a distinct one), each followed by the whole-document SVG and its split into pages, and
// prints one line of JSON with the times in milliseconds.
const fs = require('fs');
const os = require('os');
const path = require('path');
const [engineDir, markupFile, labelsArg, parasArg, runsArg] = process.argv.slice(2);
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
const times = [];
for (let run = 0; run < Number(runsArg); run++) {
  compiler.mapShadow(main, Buffer.from(markup + ' run' + run + block));
  const t0 = process.hrtime.bigint();
  const r = compiler.compile({ mainFilePath: main });
  if (r.hasError()) throw new Error('compile failed');
  const doc = r.result;
  compiler.query(doc, { selector: '<tlw-introspect>', field: 'value' });
  const pages = split(compiler.svg(doc)).map((p) => Buffer.from(p));
  compiler.evictCache(10);
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  if (run === 0) process.stderr.write(`bare: ${doc.numOfPages} pages, ${pages.length} split\n`);
}
fs.rmSync(root, { recursive: true, force: true });
console.log(JSON.stringify({ times }));
