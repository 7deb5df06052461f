/*
 * Reads and builds ZIP archives in memory by handing libzip its sources and archives and turning
 * its error codes into exceptions. A read passes from name to index to size limits, then inflates
 * in chunks while a running total shrinks what later reads may take. A write queues entries whose
 * data libzip pulls in when the archive is closed, so the queued copies and any source archive
 * have to live until finish. The output buffer is reference-counted: one reference goes with the
 * archive, the other stays with the writer to read the result back.
 */
#include "zip/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tlw::zip {

namespace {

// The ZIP format's earliest time, 1980-01-01 00:00:00. libzip turns a time_t into the DOS fields
// through the local time zone, so the moment is taken in local time too.
std::time_t dos_epoch() {
    // tm_year counts from 1900, so 80 is 1980; months start at 0 but days at 1. The -1 lets mktime
    // work out daylight saving itself.
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The Unix mode sits in the upper 16 bits of the external attributes: 0100644 octal is 0x81A4,
// giving 0x81A40000.
constexpr std::uint32_t regular_file_0644 = 0100644u << 16;

// Pairs init with fini so that an early throw still frees what libzip holds in the error. text()
// returns a copy because the string it reads belongs to that error.
struct ErrorHolder {
    zip_error_t error;
    ErrorHolder() { zip_error_init(&error); }
    ~ErrorHolder() { zip_error_fini(&error); }
    std::string text() { return zip_error_strerror(&error); }
};

std::string code_text(int code) {
    ErrorHolder holder;
    zip_error_init_with_code(&holder.error, code);
    return holder.text();
}

// The exception copies the text, so it stays valid after unwinding has discarded the archive.
[[noreturn]] void fail_archive(::zip* archive) { throw Error(zip_strerror(archive)); }

struct FileCloser {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

}  // namespace

// Discarding drops the archive without writing anything, which also suits a writer abandoned
// before finish.
void ArchiveCloser::operator()(::zip* archive) const noexcept { zip_discard(archive); }

Reader Reader::open_memory(std::span<const std::uint8_t> bytes) {
    // libzip takes a zero-length input for a new empty archive; bytes that hold nothing are no
    // archive at all.
    if (bytes.empty()) throw Error(code_text(ZIP_ER_NOZIP));
    ErrorHolder err;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.error);
    if (source == nullptr) throw Error(err.text());
    ::zip* archive = zip_open_from_source(source, ZIP_RDONLY, &err.error);
    if (archive == nullptr) {
        // zip_open_from_source takes the source over only when it succeeds, so a failed open
        // leaves it to be freed here.
        zip_source_free(source);
        throw Error(err.text());
    }
    return Reader(ArchivePtr(archive));
}

Reader Reader::open_file(const std::string& path) {
    int code = 0;
    ::zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) throw Error(code_text(code));
    return Reader(ArchivePtr(archive));
}

std::size_t Reader::size() const {
    zip_int64_t n = zip_get_num_entries(archive_.get(), 0);
    // A negative count means failure; cast directly it would become a huge size, and find would
    // loop over it.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::string Reader::name(std::size_t index) const {
    const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
    if (name == nullptr) fail_archive(archive_.get());
    return name;
}

std::optional<std::size_t> Reader::find(std::string_view name) const {
    // zip_name_locate wants a C string; a name with a NUL byte cannot be stored in an archive.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    zip_int64_t index = zip_name_locate(archive_.get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
    if (index >= 0) return static_cast<std::size_t>(index);
    // libzip's name table holds names converted from the old code page when they are not UTF-8,
    // so such a name is found by its stored bytes here.
    for (std::size_t i = 0, n = size(); i < n; ++i) {
        // Asks for the raw bytes, so the comparison involves no conversion; the lowest matching
        // index wins.
        const char* stored = zip_get_name(archive_.get(), i, ZIP_FL_ENC_RAW);
        if (stored != nullptr && stored == name) return i;
    }
    return std::nullopt;
}

Method Reader::method(std::size_t index) const {
    zip_stat_t st;
    if (zip_stat_index(archive_.get(), index, 0, &st) != 0) fail_archive(archive_.get());
    return (st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method == ZIP_CM_STORE ? Method::stored : Method::deflated;
}

// Works out one limit from the entry cap, what is left of the archive cap and the compressed size,
// then applies it to the declared size and again to the real output. Since no read exceeds what is
// left, read_total_ stays within max_archive_size and the subtraction cannot wrap.
Bytes Reader::read(std::size_t index) {
    zip_stat_t st;
    if (zip_stat_index(archive_.get(), index, 0, &st) != 0) fail_archive(archive_.get());
    // The limit holds for the bytes actually inflated, so a header that understates its size
    // gains nothing.
    std::uint64_t limit = std::min(max_entry_size, max_archive_size - read_total_);
    // Comparing against the quotient keeps the multiplication from overflowing. With the full 256
    // MiB limit, 1000 compressed bytes would allow 200000, so the floor lifts that to 1048576;
    // 10000 bytes allow 2000000.
    if ((st.valid & ZIP_STAT_COMP_SIZE) != 0 && st.comp_size < limit / max_expansion_ratio)
        limit = std::max<std::uint64_t>(ratio_floor, st.comp_size * max_expansion_ratio);
    // The floor may exceed what is left of the archive cap, so the caps are applied once more.
    limit = std::min({limit, max_entry_size, max_archive_size - read_total_});
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > limit)
        throw Error("entry larger than the allowed " + std::to_string(limit) + " bytes");

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_.get(), index, 0));
    if (!file) fail_archive(archive_.get());
    Bytes out;
    // The declared size has passed the limit by now, so it cannot cause an oversized reservation.
    if ((st.valid & ZIP_STAT_SIZE) != 0) out.reserve(st.size);
    std::uint8_t chunk[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) throw Error(zip_file_strerror(file.get()));
        if (n == 0) break;
        // Checked before the chunk is appended, so the output never grows past the limit, whatever
        // size the header declares.
        if (out.size() + static_cast<std::uint64_t>(n) > limit)
            throw Error("entry larger than the allowed " + std::to_string(limit) + " bytes");
        out.insert(out.end(), chunk, chunk + n);
    }
    read_total_ += out.size();
    return out;
}

Bytes Reader::read(std::string_view name) {
    auto index = find(name);
    if (!index) throw Error(code_text(ZIP_ER_NOENT));
    return read(*index);
}

Writer::Writer() {
    ErrorHolder err;
    buffer_ = zip_source_buffer_create(nullptr, 0, 0, &err.error);
    if (buffer_ == nullptr) throw Error(err.text());
    // Adds a second reference: closing or discarding the archive drops one, and buffer_ keeps the
    // other.
    zip_source_keep(buffer_);  // read back after zip_close, which frees the archive
    ::zip* archive = zip_open_from_source(buffer_, ZIP_TRUNCATE, &err.error);
    if (archive == nullptr) {
        // Both references are still held here, and the destructor does not run for a constructor
        // that throws, so each is released by hand.
        zip_source_free(buffer_);
        zip_source_free(buffer_);
        buffer_ = nullptr;
        throw Error(err.text());
    }
    archive_.reset(archive);
}

Writer::Writer(Writer&& other) noexcept
    : archive_(std::move(other.archive_)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      pending_(std::move(other.pending_)) {}

Writer& Writer::operator=(Writer&& other) noexcept {
    if (this != &other) {
        // The old archive goes first, while the entry data its sources point to is still in
        // pending_.
        archive_.reset();
        if (buffer_ != nullptr) zip_source_free(buffer_);
        archive_ = std::move(other.archive_);
        buffer_ = std::exchange(other.buffer_, nullptr);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

// Member destruction follows this body, so pending_ outlives the archive that refers to it.
Writer::~Writer() {
    archive_.reset();
    if (buffer_ != nullptr) zip_source_free(buffer_);
}

// Hands the source to the archive; on failure ownership stays here and it is freed. A name already
// present is such a failure, as no overwrite flag is given. Callers test archive_ before creating
// a source, so the first check does not leave one behind.
std::int64_t Writer::add_source(std::string_view name, zip_source* source) {
    if (!archive_) throw Error("the archive is already finished");
    zip_int64_t index = zip_file_add(archive_.get(), std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail_archive(archive_.get());
    }
    return index;
}

void Writer::add(std::string_view name, std::span<const std::uint8_t> data, Method method, int level) {
    if (!archive_) throw Error("the archive is already finished");
    // libzip reads the data only when the archive is closed, so it is kept until then.
    auto& kept = pending_.emplace_back(std::make_unique<Bytes>(data.begin(), data.end()));
    // The final 0 tells libzip not to free the data, which remains owned by pending_.
    zip_source_t* source = zip_source_buffer(archive_.get(), kept->data(), kept->size(), 0);
    if (source == nullptr) fail_archive(archive_.get());
    zip_int64_t index = add_source(name, source);
    zip_int32_t comp = method == Method::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(archive_.get(), index, comp, static_cast<zip_uint32_t>(level)) != 0 ||
        zip_file_set_mtime(archive_.get(), index, dos_epoch(), 0) != 0 ||
        zip_file_set_external_attributes(archive_.get(), index, 0, ZIP_OPSYS_UNIX, regular_file_0644) != 0)
        fail_archive(archive_.get());
}

// The bytes are copied by the other overload, so the text need only last for this call.
void Writer::add(std::string_view name, std::string_view text, Method method, int level) {
    add(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), method, level);
}

void Writer::copy_raw(Reader& source, std::size_t index) {
    if (!archive_) throw Error("the archive is already finished");
    ::zip* from = source.handle();
    zip_stat_t st;
    if (zip_stat_index(from, index, ZIP_FL_ENC_RAW, &st) != 0) fail_archive(from);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(from, index, 0, &opsys, &attributes) != 0) fail_archive(from);
    // Attributes from another system, or with no mode in the upper half, are replaced by a regular
    // file with 0644.
    if (opsys != ZIP_OPSYS_UNIX || (attributes >> 16) == 0) {
        opsys = ZIP_OPSYS_UNIX;
        attributes = regular_file_0644;
    }
    // Start 0 and length -1 select the whole entry, and ZIP_FL_COMPRESSED yields its data without
    // inflating it. The new source reads from the other archive when this one is closed.
    zip_source_t* raw = zip_source_zip(archive_.get(), from, index, ZIP_FL_COMPRESSED, 0, -1);
    if (raw == nullptr) fail_archive(archive_.get());
    zip_int64_t at = add_source(st.name, raw);
    // The entry keeps its own method, so libzip passes the compressed bytes through as they are.
    if (zip_set_file_compression(archive_.get(), at, static_cast<zip_int32_t>(st.comp_method), 0) != 0 ||
        zip_file_set_mtime(archive_.get(), at, st.mtime, 0) != 0 ||
        zip_file_set_external_attributes(archive_.get(), at, 0, opsys, attributes) != 0)
        fail_archive(archive_.get());
}

// Closes the archive, which writes it into the buffer, then reads the buffer back. If closing
// fails, archive_ still owns the archive and the destructor discards it.
Bytes Writer::finish() {
    if (!archive_) throw Error("the archive is already finished");
    if (zip_close(archive_.get()) != 0) fail_archive(archive_.get());
    archive_.release();  // zip_close freed it
    // The entry data may go only now, since zip_close was still reading it.
    pending_.clear();

    Bytes out;
    if (zip_source_open(buffer_) != 0) throw Error(zip_error_strerror(zip_source_error(buffer_)));
    // Seeking to the end gives the size, and a second seek returns to the start for the read. Any
    // failed step or short read leaves out empty, which becomes an error once the buffer is
    // released.
    if (zip_source_seek(buffer_, 0, SEEK_END) == 0) {
        zip_int64_t size = zip_source_tell(buffer_);
        if (size > 0 && zip_source_seek(buffer_, 0, SEEK_SET) == 0) {
            out.resize(static_cast<std::size_t>(size));
            zip_int64_t n = zip_source_read(buffer_, out.data(), out.size());
            if (n != size) out.clear();
        }
    }
    zip_source_close(buffer_);
    zip_source_free(buffer_);
    // Cleared so that the destructor does not release the same reference again.
    buffer_ = nullptr;
    if (out.empty()) throw Error("could not read back the written archive");
    return out;
}

}  // namespace tlw::zip
