#pragma once
// Whole-file replacement for the core: the new contents go into a temporary file created
// exclusively beside the target, are flushed to disk and then renamed over the target, so the
// target is either its old self or the complete new file, never half of one. A failure removes the
// temporary file and leaves the target untouched.
#include <cstdint>
#include <span>
#include <string>

namespace tlw {

/// Writes `bytes` as the whole of `path` (created or replaced); throws Error("failed to write file
/// at path: {path}: {reason}") on any failure, with the target as it was.
void replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tlw
