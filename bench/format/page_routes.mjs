// The two ways of drawing one page of a compiled book without drawing the whole book, measured on
// the same markup in the same process, run by hand:
//   node bench/format/page_routes.mjs ENGINE_DIR RENDERER_DIR MARKUP_FILE [FILES_DIR] [ROUNDS]
// ENGINE_DIR holds the engine's node_modules; RENDERER_DIR a node_modules with
// @myriaddreamin/typst-ts-renderer of the compiler's version (not a dependency of ours: this script
// is its only user). FILES_DIR's files become in-memory files "/<name>" (the compile's pictures).
// Each round compiles the markup with one word changed (a warm compile), then times
//   - the PDF of the document, and one page of it drawn to SVG by poppler's cairo backend
//     (pdftocairo as a whole process, the first, a middle and the last page);
//   - the document's vector form, a renderer session over it, and the same pages drawn from it;
//   - the whole-document SVG, for comparison.
// Rounds interleave the routes so that both meet the same load; min/median/max are printed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

const [engineDir, rendererDir, markupFile, filesDir, roundsArg] = process.argv.slice(2);
if (!engineDir || !rendererDir || !markupFile) {
  process.stderr.write('usage: node page_routes.mjs ENGINE_DIR RENDERER_DIR MARKUP_FILE [FILES_DIR] [ROUNDS]\n');
  process.exit(2);
}
const rounds = Number(roundsArg || 5);
const require = createRequire(import.meta.url);
const { NodeCompiler } = require(path.join(engineDir, 'node_modules/@myriaddreamin/typst-ts-node-compiler'));
const rendererPkg = path.join(rendererDir, 'node_modules/@myriaddreamin/typst-ts-renderer/pkg');
const renderer = await import(path.join(rendererPkg, 'typst_ts_renderer.mjs'));
renderer.initSync({ module: fs.readFileSync(path.join(rendererPkg, 'typst_ts_renderer_bg.wasm')) });

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-routes-'));
const fontDir = '/usr/share/fonts/truetype/liberation2';
const fontBlobs = ['Regular', 'Bold', 'Italic', 'BoldItalic'].map((f) =>
  fs.readFileSync(path.join(fontDir, `LiberationSerif-${f}.ttf`)),
);
const compiler = NodeCompiler.create({ workspace: root, fontArgs: [{ fontBlobs }] });
if (filesDir) {
  for (const name of fs.readdirSync(filesDir)) compiler.mapShadow(path.join(root, name), fs.readFileSync(path.join(filesDir, name)));
}
const main = path.join(root, 'main.typ');
const markup = '#set document(date: none)\n' + fs.readFileSync(markupFile, 'utf8');
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const time = (f) => {
  const t0 = process.hrtime.bigint();
  const v = f();
  return [ms(t0), v];
};
const figures = {};
const note = (name, v) => (figures[name] ||= []).push(v);

const tr = await new renderer.TypstRendererBuilder().build();
for (let round = 0; round < rounds; round++) {
  compiler.mapShadow(main, Buffer.from(markup + `\n// round ${round}\n`));
  const [compileMs, result] = time(() => compiler.compile({ mainFilePath: main }));
  if (result.hasError()) throw new Error('the markup does not compile');
  const doc = result.result;
  note('compile', compileMs);
  const pages = doc.numOfPages;
  const picks = [0, Math.floor(pages / 2), pages - 1];

  const [pdfMs, pdf] = time(() => compiler.pdf(doc, { pdfTags: false }));
  note('pdf', pdfMs);
  note('pdf KB', pdf.length / 1024);
  const pdfFile = path.join(root, 'book.pdf');
  fs.writeFileSync(pdfFile, pdf);
  for (const p of picks) {
    const out = path.join(root, `page-${p}.svg`);
    const [pageMs] = time(() => execFileSync('pdftocairo', ['-svg', '-f', String(p + 1), '-l', String(p + 1), pdfFile, out]));
    note('poppler page (process)', pageMs);
    note('poppler page KB', fs.statSync(out).size / 1024);
  }

  const [vectorMs, vector] = time(() => compiler.vector(doc));
  note('vector', vectorMs);
  note('vector KB', vector.length / 1024);
  const [sessionMs, session] = time(() => tr.session_from_artifact(vector, 'vector'));
  note('renderer session', sessionMs);
  const info = session.pages_info;
  for (const p of picks) {
    const page = info.page(p);
    const [pageMs, svg] = time(() => tr.render_svg_diff(session, 0, page.page_off, page.width_pt, page.page_off + page.height_pt));
    note('renderer page', pageMs);
    note('renderer page KB', svg.length / 1024);
  }
  session.free();

  const [svgMs] = time(() => compiler.svg(doc));
  note('whole-document svg', svgMs);
  compiler.evictCache(10);
}

console.log(`load ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
for (const [name, values] of Object.entries(figures)) {
  const v = [...values].sort((a, b) => a - b);
  console.log(`${name.padEnd(24)} min ${v[0].toFixed(1)}  median ${v[Math.floor(v.length / 2)].toFixed(1)}  max ${v[v.length - 1].toFixed(1)}`);
}
