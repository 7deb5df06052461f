#pragma once
// The plain manuscript PDF command with its faces as a parameter, so that a test build can hand it
// other font bytes; the registered command uses the serif faces the executable carries.
#include <span>

#include "lib/command_args.hpp"
#include "lib/dispatcher.hpp"
#include "pdf/document.hpp"

namespace tlw {

/// `export_pdf` {path, title, format} set in `faces` (Regular, Bold, Italic, Bold Italic).
Reply export_pdf_with_faces(const States& s, const args::ExportPdf& a, std::span<const pdf::FaceBytes> faces);

}  // namespace tlw
