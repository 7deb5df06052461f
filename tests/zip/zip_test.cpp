// The ZIP layer judged by Info-ZIP: archives it writes pass `unzip -t` and show the fixed time,
// mode and order under `zipinfo -v`; archives `zip` makes are read and copied raw byte for byte.
#include "zip/zip.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/temp_dir.hpp"

namespace tlw::zip {
namespace {

using tlw::testing::TempDir;

// Checks the ZIP reader and writer against the Info-ZIP command line tools, in both directions.
// Archives built by Writer are saved to a temporary directory and inspected through run, which
// returns a command's output and records a failure on a non-zero exit. zipinfo_entries and field
// cut the verbose listing into single values that tests can compare. Archives made by zip go the
// other way, through Reader and copy_raw. The remaining tests cover name lookup, input that is no
// archive and the limit on expansion.
std::string run(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose gives the shell's exit status. EXPECT rather than ASSERT lets the function still
    // return its output, so the caller's own check is reported too.
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
    return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a following command opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The sections of `zipinfo -v`, one per entry, in archive order.
std::vector<std::string> zipinfo_entries(const std::string& path) {
    std::string out = run("zipinfo -v " + path);
    std::vector<std::string> entries;
    std::size_t at = 0;
    while ((at = out.find("Central directory entry #", at)) != std::string::npos) {
        // Searching from at + 1 skips the header just found. With headers at 100 and 900 the first
        // section is the 800 characters from 100; the last one runs to the end of the output.
        std::size_t next = out.find("Central directory entry #", at + 1);
        entries.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at += 1;
    }
    return entries;
}

// The value of one `zipinfo -v` field of an entry ("" when the entry has no such field).
std::string field(const std::string& entry, const std::string& label) {
    // The newline and two spaces tie the label to the start of a line. The label may be cut short,
    // because the value is taken after the first colon that follows: "  compression method:
    // deflated" gives "deflated".
    std::size_t at = entry.find("\n  " + label);
    if (at == std::string::npos) return {};
    std::size_t end = entry.find('\n', at + 1);
    std::size_t value = entry.find_first_not_of(' ', entry.find(':', at + 1) + 1);
    return entry.substr(value, end - value);
}

TEST(ZipWriter, WrittenEntriesKeepOrderTimeModeAndMethodUnderInfoZip) {
    std::string prose;
    for (int i = 0; i < 200; ++i) prose += "It was a dark and stormy night; the rain fell in torrents. ";
    Writer writer;
    // EPUB wants this entry first, stored and without an extra field, so that its content sits at
    // a fixed offset.
    writer.add("mimetype", "application/epub+zip", Method::stored);
    writer.add("OEBPS/ch1.xhtml", prose, Method::deflated, 9);
    writer.add("OEBPS/empty.css", "", Method::stored);
    writer.add("OEBPS/Émile.txt", "ça", Method::deflated);
    Bytes archive = writer.finish();

    // A local header has 30 fixed bytes, then the name: 8 bytes of "mimetype" end at 38, and the
    // 20 bytes of content end at 58. That holds only if the extra field, whose little-endian
    // length is at bytes 28 and 29, is empty.
    ASSERT_EQ(std::string(archive.begin() + 30, archive.begin() + 38), "mimetype");
    EXPECT_EQ(archive[28] | archive[29] << 8, 0) << "mimetype's local header has no extra field";
    EXPECT_EQ(std::string(archive.begin() + 38, archive.begin() + 58), "application/epub+zip");

    TempDir dir;
    std::string path = dir.file("out.zip");
    write_file(path, archive);
    EXPECT_NE(run("unzip -t " + path).find("No errors detected"), std::string::npos);

    auto entries = zipinfo_entries(path);
    ASSERT_EQ(entries.size(), 4u);
    const char* names[] = {"mimetype", "OEBPS/ch1.xhtml", "OEBPS/empty.css", "OEBPS/Émile.txt"};
    const char* methods[] = {"none (stored)", "deflated", "none (stored)", "deflated"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // zipinfo numbers entries from 1; the colon keeps "#1" from matching a longer number.
        EXPECT_NE(entries[i].find(std::string("#") + std::to_string(i + 1) + ":"), std::string::npos);
        EXPECT_NE(entries[i].find(names[i]), std::string::npos);
        EXPECT_EQ(field(entries[i], "compression method:"), methods[i]);
        // Writer is given no time, and the expected one is the earliest date the DOS format can
        // hold, so output does not depend on the clock.
        EXPECT_EQ(field(entries[i], "file last modified on (DOS date/time):"), "1980 Jan 1 00:00:00");
        EXPECT_EQ(field(entries[i], "Unix file attributes (100644 octal):"), "-rw-r--r--");
        EXPECT_EQ(field(entries[i], "length of extra field:"), "0 bytes");
    }

    Reader reader = Reader::open_memory(archive);
    ASSERT_EQ(reader.size(), 4u);
    EXPECT_EQ(reader.name(3), "OEBPS/Émile.txt");
    EXPECT_EQ(text(reader.read("OEBPS/ch1.xhtml")), prose);
    EXPECT_EQ(text(reader.read(2)), "");
    EXPECT_EQ(text(reader.read("OEBPS/Émile.txt")), "ça");
}

// The compressed bytes of entry `index`, as stored.
Bytes compressed(::zip* archive, std::size_t index) {
    // ZIP_FL_COMPRESSED makes libzip hand over the stored bytes without inflating them, which is
    // what lets the raw copy be compared below.
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    EXPECT_NE(file, nullptr);
    Bytes out;
    std::uint8_t buf[4096];
    zip_int64_t n;
    while ((n = zip_fread(file, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    zip_fclose(file);
    return out;
}

TEST(ZipWriter, RawCopyKeepsCompressedBytesTimeAndMode) {
    TempDir dir;
    std::string body;
    for (int i = 0; i < 300; ++i) body += "Chapter " + std::to_string(i) + " begins here.\n";
    write_file(dir.file("a.txt"), Bytes(body.begin(), body.end()));
    write_file(dir.file("b.bin"), Bytes{1, 2, 3, 4, 5});
    // The mode and date are chosen to differ from the fixed ones that Writer gives its own
    // entries, so a copy that fell back to those would show. The seconds are even because DOS
    // times count in steps of two. Options -9 and -0 give one deflated and one stored entry.
    run("cd " + dir.path().string() +
        " && chmod 0600 a.txt && touch -d '2021-05-06 07:08:10' a.txt b.bin"
        " && zip -q -X -9 in.zip a.txt && zip -q -X -0 in.zip b.bin");
    Bytes input = read_file(dir.file("in.zip"));

    Reader source = Reader::open_memory(input);
    Writer writer;
    // An extra entry in front shifts the copies by one, so source entry i must be found at i + 1,
    // at a different offset in the file.
    writer.add("first", "x", Method::stored);
    for (std::size_t i = 0; i < source.size(); ++i) writer.copy_raw(source, i);
    Bytes output = writer.finish();
    write_file(dir.file("out.zip"), output);
    EXPECT_NE(run("unzip -t " + dir.file("out.zip")).find("No errors detected"), std::string::npos);

    Reader copy = Reader::open_memory(output);
    ASSERT_EQ(copy.size(), 3u);
    for (std::size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE(source.name(i));
        EXPECT_EQ(copy.name(i + 1), source.name(i));
        EXPECT_EQ(compressed(copy.handle(), i + 1), compressed(source.handle(), i));
        EXPECT_EQ(copy.read(i + 1), source.read(i));
    }
    auto in_entries = zipinfo_entries(dir.file("in.zip"));
    auto out_entries = zipinfo_entries(dir.file("out.zip"));
    for (std::size_t i = 0; i < in_entries.size(); ++i) {
        for (const char* label : {"file last modified on (DOS date/time):", "compression method:",
                                  "32-bit CRC value (hex):", "compressed size:", "Unix file attributes ("}) {
            // field returns "" for a label it cannot find, so without this check two missing
            // fields would compare as equal.
            EXPECT_FALSE(field(in_entries[i], label).empty()) << label;
            EXPECT_EQ(field(out_entries[i + 1], label), field(in_entries[i], label)) << label;
        }
    }
}

TEST(ZipReader, NamesAreExactAndAbsentEntriesFail) {
    Writer writer;
    writer.add("OEBPS/content.opf", "<package/>", Method::deflated);
    Bytes archive = writer.finish();
    Reader reader = Reader::open_memory(archive);
    // Lookup needs the whole path in the exact case: a different case or the bare file name finds
    // nothing, and read throws where find returns nullopt.
    EXPECT_EQ(reader.find("OEBPS/content.opf"), 0u);
    EXPECT_EQ(reader.find("oebps/content.opf"), std::nullopt);
    EXPECT_EQ(reader.find("content.opf"), std::nullopt);
    EXPECT_THROW(reader.read("OEBPS/Content.opf"), Error);

    // A name in the old code page (no UTF-8 flag, bytes that are not UTF-8) is found by its bytes.
    TempDir dir;
    std::string latin = dir.file("caf\xE9.txt");
    write_file(latin, Bytes{'x'});
    run("cd " + dir.path().string() + " && zip -q -X old.zip 'caf\xE9.txt'");
    Reader old = Reader::open_file(dir.file("old.zip"));
    // The name must come back with its single byte 0xE9, not converted to UTF-8, or a lookup by
    // the original bytes would miss it.
    ASSERT_EQ(old.name(0), "caf\xE9.txt");
    EXPECT_EQ(old.find("caf\xE9.txt"), 0u);
}

TEST(ZipReader, BytesThatAreNoArchiveFailToOpen) {
    // Nothing at all, a bare start of a signature, and 100 bytes of filler must all end in the
    // same message.
    for (Bytes bytes : {Bytes{}, Bytes{'P', 'K'}, Bytes(100, 'x')}) {
        try {
            Reader::open_memory(bytes);
            // Reached only when opening succeeds; without it, a missing exception would let the
            // test pass.
            ADD_FAILURE() << "opened " << bytes.size() << " bytes";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Not a zip archive");
        }
    }
}

TEST(ZipReader, EntryPastTheExpansionCapIsUnreadable) {
    // 32 MiB of zeros deflate to about 32 KiB: a ratio near 1000, far past the cap.
    Writer writer;
    writer.add("bomb", Bytes(32u << 20, 0), Method::deflated);
    // These zeros shrink at a huge ratio as well, but an entry of exactly ratio_floor bytes must
    // still be readable. Reading it after the refused one also shows that the reader stays usable.
    writer.add("fine", Bytes(ratio_floor, 0), Method::deflated);
    Bytes archive = writer.finish();
    Reader reader = Reader::open_memory(archive);
    EXPECT_THROW(reader.read("bomb"), Error);
    EXPECT_EQ(reader.read("fine").size(), ratio_floor) << "small entries are never refused for their ratio";
}

}  // namespace
}  // namespace tlw::zip
