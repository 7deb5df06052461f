#pragma once
// ydoc — turns a stored chapter document (one Yjs update, version 1 encoding, whose root XML
// fragment "prosemirror" holds the editor's blocks) into plain text, word counts, time sections,
// state-marker positions and formatted blocks. Records: Doc and Node (the decoded tree),
// TimeSection, StateMarkerPosition, FmtSpan, ChapterBlock, PdfBlock. Bytes come from disk and may
// be hostile: every length is checked before use and a bad update is a tlw::Error, never a crash.
// Text is UTF-8 out; positions in the plain text count Unicode scalar values. Readers see a
// chapter as it was before its pending tracked changes. Never writes or encodes a document; uses
// no SQLite and no GTK.
#include "ydoc/blocks.hpp"
#include "ydoc/doc.hpp"
#include "ydoc/text.hpp"
#include "ydoc/time_sections.hpp"
