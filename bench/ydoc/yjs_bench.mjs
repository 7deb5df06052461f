// The JavaScript side of the reader benchmark: Y.applyUpdate into a fresh document plus the same
// plain-text walk, with the real yjs the fixtures were written with, over the same documents as
// bench/ydoc/ydoc_bench.cpp.   node bench/ydoc/yjs_bench.mjs
import fs from 'node:fs'
import path from 'node:path'
import { createRequire } from 'node:module'
import { fileURLToPath } from 'node:url'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const fixtures = path.join(root, 'tests/fixtures/ydoc')
const Y = createRequire(path.join(fixtures, 'package.json'))('yjs')
const out = path.join(fixtures, 'out')

const isInserted = (el) => {
  const v = el.getAttribute('dataTracked')
  if (v === undefined || v === null) return false
  return (typeof v === 'string' ? v : JSON.stringify(v)).includes('paragraphInserted')
}
const walk = (node) => {
  if (node instanceof Y.XmlText) {
    let s = ''
    for (const op of node.toDelta()) {
      if (typeof op.insert === 'string' && !(op.attributes && 'insertion' in op.attributes)) s += op.insert
    }
    return s
  }
  if (node instanceof Y.XmlElement) return isInserted(node) ? '' : node.toArray().map(walk).join('')
  if (node instanceof Y.XmlFragment) return node.toArray().map(walk).join('')
  return ''
}
const decodeAndText = (bytes) => {
  const doc = new Y.Doc()
  Y.applyUpdate(doc, bytes)
  let text = ''
  let taken = false
  for (const child of doc.getXmlFragment('prosemirror').toArray()) {
    if (child instanceof Y.XmlElement && isInserted(child)) continue
    if (taken && text.length > 0) text += '\n\n'
    text += walk(child)
    taken = true
  }
  return text
}

const time = (label, fn, minMs = 2000) => {
  for (let k = 0; k < 5; k++) fn() // warm-up for the JIT
  let runs = 0
  const start = process.hrtime.bigint()
  let elapsed = 0
  while (elapsed < minMs || runs < 10) {
    fn()
    runs++
    elapsed = Number(process.hrtime.bigint() - start) / 1e6
  }
  const perRun = elapsed / runs
  console.log(`${label.padEnd(44)} ${perRun >= 10 ? perRun.toFixed(1) + ' ms' : (perRun * 1000).toFixed(0) + ' us'} per run (${runs} runs)`)
  return perRun
}

const documents = ['schema_everything', 'history_long', 'history_single_nogc', 'concurrent_many',
  'same_spot_twelve_clients', 'manuscript/chapter_00', 'manuscript/chapter_01']
for (const name of documents) {
  const bytes = fs.readFileSync(path.join(out, `${name}.bin`))
  time(`yjs ${name}`, () => decodeAndText(bytes))
}
const chapters = Array.from({ length: 60 }, (_, k) => fs.readFileSync(path.join(out, `manuscript/chapter_${String(k).padStart(2, '0')}.bin`)))
time('yjs manuscript, 60 chapters', () => chapters.map(decodeAndText))
