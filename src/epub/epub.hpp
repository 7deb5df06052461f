#pragma once
// epub — the EPUB 3 export: turns an export request (ready XHTML fragments for the pages and
// chapters, one style sheet, an image compression level) into a finished EPUB file in memory. It
// adds the book's cover and the inline images the fragments point at, read from the open project,
// optionally shrunk and re-encoded; wraps every fragment into a content document; drives the
// package writer (writer.hpp) for the package document and both tables of contents; and finally
// rewrites the archive so that the pictures are stored uncompressed and the package document
// holds no identifier twice.
//
// Records: `EpubExportRequest` with its `EpubChapter`s and `EpubPage`s (decoded at the command
// boundary, lib/record_decoders.hpp), `ExtractedImage` (one packed inline image), the image table
// (image id to ExtractedImage, one per export, so every picture is fetched and encoded once) and
// the stored-file table (archive path to the real bytes of the cover and the inline images).
//
// Invariants: the archive's entries come in a fixed order ("mimetype" first and stored, the
// container, the display options, the style sheet, the cover, the images, the front pages, the
// chapters, the back pages, the package document, the NCX, the navigation document); pictures are
// stored, everything else deflated. A picture that cannot be fetched, decoded or encoded never
// fails an export: its reference or its stored bytes stay as they are.
//
// Never: writes to disk or to the database; reads anything but the book setting "cover_image_id"
// and `image_blobs` rows; decodes a picture whose pixels would need more than the image store's
// memory limit.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "images/images.hpp"

namespace tlw::epub {

using Bytes = std::vector<std::uint8_t>;

struct EpubChapter {
    std::string title;
    std::string subtitle;  // carried, never read: the fragment already holds it
    std::string html;
};

struct EpubPage {
    std::string title;
    std::string role;
    std::string html;
    std::string position;  // carried, never read: the list a page stands in decides its place
};

struct EpubExportRequest {
    std::string title;
    std::string author;
    std::string language;
    std::string description;
    std::vector<EpubChapter> chapters;
    std::vector<EpubPage> front_pages;
    std::vector<EpubPage> back_pages;
    std::string css;
    std::string compression_level;
};

/// One inline image as packed: its path inside "OEBPS" ("images/img-{id}.{ext}"), bytes and type.
struct ExtractedImage {
    std::string name;
    Bytes bytes;
    std::string mime;
};

/// The inline images of one export by image id.
using ImageTable = std::map<std::int64_t, ExtractedImage>;

/// Archive path ("OEBPS/cover.jpg", "OEBPS/images/img-3.png") to the real bytes of that entry.
using StoredFiles = std::map<std::string, images::EncodedImage, std::less<>>;

/// How a level shrinks pictures: the longest side allowed and the JPEG quality.
struct CompressionParams {
    std::uint32_t max_side = 0;
    int quality = 0;
};

/// The landmark a content document stands for in the navigation document.
enum class Landmark { titlepage, toc, bodymatter };

/// The finished EPUB file. The caller holds the project's lock. Titles and metadata go in without
/// the characters XML 1.0 cannot hold; one longer than 10,000 characters (a description: 100,000)
/// fails with "{what} is too long for an e-book: {n} characters, at most {max}.", naming it. Throws
/// Error with the writer's or the repair's text; storage errors while reading pictures only leave
/// those pictures out.
Bytes export_epub(db::Connection& conn, const EpubExportRequest& request);

/// A content document: the XHTML frame around `body`, with `title` escaped for the title element.
std::string wrap_xhtml(std::string_view title, std::string_view body);

/// The section around a page's processed HTML: its epub:type from the role, its id "page-{role}".
std::string build_page_html(const EpubPage& page, std::string_view html);

/// The section around chapter `index`'s (zero-based) processed HTML, id "chapter-{index + 1}".
std::string build_chapter_html(std::size_t index, std::string_view html);

/// The epub:type of a page's section: the role's own type, "bodymatter" for any other role.
std::string_view epub_type_for_role(std::string_view role);

/// The landmark of a front page ("title" and "toc" have their own; back pages are body matter).
Landmark front_page_landmark(std::string_view role);

/// `html` with every image URL of a stored picture in an `img` tag's double-quoted `src` replaced
/// by its path in the book; pictures met for the first time are fetched, compressed with `params`
/// when given, and added to `table`. References to missing or unreadable pictures stay as they are.
std::string extract_inline_images(std::string_view html, ImageTable& table,
                                  const std::optional<CompressionParams>& params, db::Connection& conn);

/// The parameters of "minor", "balanced" or "compact"; none for any other level.
std::optional<CompressionParams> params_for_level(std::string_view level);

/// The picture fitted inside `max_side` × `max_side` (Lanczos radius 3) and re-encoded: PNG with its
/// own channels and depth when it has alpha, else an 8-bit RGB JPEG at `quality`. SVG, pictures
/// that cannot be decoded (or exceed the memory limit) and failed encodings keep their bytes.
images::EncodedImage compress_image(const Bytes& bytes, const std::string& mime, std::uint32_t max_side, int quality);

/// A picture packed without compression: its stored bytes, except that WebP becomes lossless PNG, since the EPUB
/// versions readers and checkers hold to up to 3.2 do not take it. A WebP that cannot be decoded keeps its bytes.
images::EncodedImage packed_as_stored(Bytes bytes, std::string mime);

/// The file extension of a MIME type ("bin" for any type not in the table).
std::string_view ext_for_mime(std::string_view mime);

/// The generated archive rewritten entry by entry in the same order: entries named in `stored`
/// get those bytes, stored; the package document loses the duplicate identifier on its language
/// element; everything else is copied without decompressing. Throws Error ("zip read: ...", ...).
Bytes fix_opf_ids(const Bytes& archive, const StoredFiles& stored);

}  // namespace tlw::epub
