#pragma once
// ZIP archives for the e-book writer, the EPUB validator and the import readers, over libzip.
//
// A `Reader` opens an archive held in memory (the caller's bytes, not copied, which must outlive
// it) or a file, lists entries by index with their names as stored (raw bytes, no code-page
// guess), finds an entry by its exact name and reads an entry's whole uncompressed content. Every
// read is capped (entry size, archive total, expansion ratio) so that a small crafted archive
// cannot expand into gigabytes: an entry past a cap reads as an error like any damaged entry.
//
// A `Writer` builds a new archive in memory: entries stored or deflated with the time 1980-01-01
// 00:00:00 and Unix mode 0644 and no extra field, or copied raw from a `Reader` (name, method,
// CRC-32, sizes, time and mode as they are, compressed bytes unchanged), in the order added.
// `finish` writes the central directory and answers the archive's bytes.
//
// Failures throw `zip::Error` whose text is libzip's description (or the cap that was passed).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;
struct zip_source;

namespace tlw::zip {

using Bytes = std::vector<std::uint8_t>;

/// The largest uncompressed entry any reader hands out.
inline constexpr std::uint64_t max_entry_size = 256ull << 20;
/// The most uncompressed bytes one opened archive hands out over all its reads.
inline constexpr std::uint64_t max_archive_size = 1ull << 30;
/// The largest expansion (uncompressed / compressed size) of an entry beyond the small-entry floor.
inline constexpr std::uint64_t max_expansion_ratio = 200;
/// Entries up to this size are never refused for their ratio (a short text of spaces is fine).
inline constexpr std::uint64_t ratio_floor = 1ull << 20;

/// A ZIP failure; what() is libzip's description or the cap that was passed.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Compression of an entry.
enum class Method { stored, deflated };

struct ArchiveCloser {
    void operator()(::zip* archive) const noexcept;
};
using ArchivePtr = std::unique_ptr<::zip, ArchiveCloser>;

/// An opened archive, read only.
class Reader {
public:
    /// Opens the bytes as an archive; they are not copied and must outlive the reader.
    static Reader open_memory(std::span<const std::uint8_t> bytes);
    /// Opens the file at `path` as an archive.
    static Reader open_file(const std::string& path);

    /// The number of entries.
    std::size_t size() const;
    /// The stored name of entry `index`, as raw bytes.
    std::string name(std::size_t index) const;
    /// The index of the first entry named exactly `name` (case-sensitive), if any.
    std::optional<std::size_t> find(std::string_view name) const;
    /// How entry `index` is compressed: stored, or deflated for every other method.
    Method method(std::size_t index) const;
    /// The whole uncompressed content of entry `index`, within the caps.
    Bytes read(std::size_t index);
    /// The whole uncompressed content of the entry named exactly `name`; throws when absent.
    Bytes read(std::string_view name);

    ::zip* handle() const { return archive_.get(); }

private:
    explicit Reader(ArchivePtr archive) : archive_(std::move(archive)) {}
    ArchivePtr archive_;
    std::uint64_t read_total_ = 0;  // uncompressed bytes handed out so far, for the archive cap
};

/// A new archive built in memory.
class Writer {
public:
    Writer();
    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;
    ~Writer();

    /// Adds an entry with `data`, stored or deflated (at `level` 1..9, 0 for libzip's default).
    void add(std::string_view name, std::span<const std::uint8_t> data, Method method, int level = 0);
    void add(std::string_view name, std::string_view text, Method method, int level = 0);
    /// Copies entry `index` of `source` without decompressing it; `source` must stay open until
    /// `finish`.
    void copy_raw(Reader& source, std::size_t index);
    /// Writes the central directory and answers the archive; the writer is spent afterwards.
    Bytes finish();

private:
    std::int64_t add_source(std::string_view name, zip_source* source);
    ArchivePtr archive_;
    zip_source* buffer_ = nullptr;                 // the in-memory target, kept alive past the archive's close
    std::vector<std::unique_ptr<Bytes>> pending_;  // entry data libzip reads only at finish
};

}  // namespace tlw::zip
