// The export's steps: cover, metadata, style sheet, inline images, content documents, package
// generation and the repair, with one timing line in the log.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/errors.hpp"
#include "db/images.hpp"
#include "db/settings.hpp"
#include "epub/epub.hpp"
#include "epub/writer.hpp"
#include "log/log.hpp"
#include "text_utils/numbers.hpp"

namespace tlw::epub {
namespace {

constexpr const char* kTarget = "tlw::epub";

struct RoleType {
    std::string_view role;
    std::string_view type;
};

constexpr RoleType kRoleTypes[] = {
    {"title", "titlepage"},
    {"toc", "toc"},
    {"copyright", "copyright-page"},
    {"dedication", "dedication"},
    {"epigraph", "epigraph"},
    {"foreword", "foreword"},
    {"preface", "preface"},
    {"prologue", "prologue"},
    {"epilogue", "epilogue"},
    {"afterword", "afterword"},
    {"acknowledgments", "acknowledgments"},
    {"bibliography", "bibliography"},
    {"glossary", "glossary"},
};

// "front_00.xhtml", "chapter_10.xhtml", "chapter_123.xhtml".
std::string numbered_file(std::string_view prefix, std::size_t index) {
    // The width of 2 is a minimum, so index 7 gives "07" and 123 stays "123". The largest 64-bit
    // index has 20 digits and fits the buffer.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02zu", index);
    return std::string(prefix) + "_" + digits + ".xhtml";
}

// EPUB 3 wants the modification time in UTC, in whole seconds and with a closing Z, which is why
// gmtime_r is used and not local time.
std::string utc_now_text() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The cover's stored bytes, none when the setting is absent, not an integer, or the picture is
// missing or unreadable.
std::optional<db::ImageBlobData> load_cover(db::Connection& conn) {
    // A cover is optional: an Error here is logged and the book is exported without one. An absent
    // or non-integer setting returns none with no log line.
    try {
        auto setting = db::book_setting(conn, "cover_image_id");
        if (!setting) return std::nullopt;
        auto id = text_utils::parse_int64(*setting);
        if (!id) return std::nullopt;
        return db::get_image_blob(conn, *id);
    } catch (const Error& e) {
        log::info(kTarget, std::string("[epub] no cover: ") + e.what());
        return std::nullopt;
    }
}

// Titles and metadata longer than this are refused: far past any real book's, and short enough
// that the package document and the tables of contents, which repeat them, stay small.
constexpr std::size_t kMaxTitleChars = 10'000;
constexpr std::size_t kMaxDescriptionChars = 100'000;

// `text` without the characters XML cannot hold; Error "{what} is too long for an e-book: …" when
// it is longer than `max` characters.
std::string book_text(std::string_view text, const std::string& what, std::size_t max) {
    std::string clean = xml_text(text);
    std::size_t chars = 0;
    // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is the two bytes C3
    // A9 and counts once. Characters already dropped by the cleaning do not count towards the
    // limit.
    for (char c : clean)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    if (chars > max)
        throw Error(what + " is too long for an e-book: " + std::to_string(chars) + " characters, at most " +
                    std::to_string(max) + ".");
    return clean;
}

// Returns one cleaned title per item, in the same order, so that export_epub can index titles and
// items together. The number in the error starts at 1: the first chapter is "chapter 1".
template <class T>
std::vector<std::string> titles_of(const std::vector<T>& items, const std::string& what) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        out.push_back(book_text(items[i].title, "The title of " + what + " " + std::to_string(i + 1), kMaxTitleChars));
    return out;
}

// Stopwatch for the timing line, on the steady clock so that a change of the system time cannot
// distort it. Each lap moves `last`, and the total runs from the start to the latest lap, not to
// the moment of the call.
struct Clock {
    using clock = std::chrono::steady_clock;
    clock::time_point start = clock::now();
    clock::time_point last = start;
    // Milliseconds since the previous reading.
    double lap() {
        auto now = clock::now();
        double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        return ms;
    }
    double total() const { return std::chrono::duration<double, std::milli>(last - start).count(); }
};

// The results keep the order of the fragments. `table` is shared by the calls for front pages,
// chapters and back pages, so a picture used in several of them is fetched and encoded once.
std::vector<std::string> process_html(const std::vector<std::string_view>& fragments, ImageTable& table,
                                      const std::optional<CompressionParams>& params, db::Connection& conn) {
    std::vector<std::string> out;
    out.reserve(fragments.size());
    for (auto html : fragments) out.push_back(extract_inline_images(html, table, params, conn));
    return out;
}

// The views point into the items' own strings, so the items must outlive them and stay unchanged;
// here they belong to the request, which lasts for the whole export.
template <class T>
std::vector<std::string_view> html_of(const std::vector<T>& items) {
    std::vector<std::string_view> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.html);
    return out;
}

}  // namespace

std::string_view epub_type_for_role(std::string_view role) {
    for (const auto& rt : kRoleTypes)
        if (rt.role == role) return rt.type;
    return "bodymatter";
}

// Coarser than the epub:type: a "dedication" page keeps its own section type but is body matter as
// a landmark.
Landmark front_page_landmark(std::string_view role) {
    if (role == "title") return Landmark::titlepage;
    if (role == "toc") return Landmark::toc;
    return Landmark::bodymatter;
}

// Only the title is escaped. The body goes in as it is and must already be well-formed XHTML. The
// epub namespace is declared here because the sections inside use epub:type, and the style sheet
// link is relative to the document's own folder.
std::string wrap_xhtml(std::string_view title, std::string_view body) {
    std::string escaped = xml_escape(title);
    std::string s;
    s.reserve(body.size() + escaped.size() + 400);
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<!DOCTYPE html>\n";
    s += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n";
    s += "<head>\n";
    s += "  <meta charset=\"UTF-8\" />\n";
    s += "  <title>" + escaped + "</title>\n";
    s += "  <link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\" />\n";
    s += "</head>\n";
    s += "<body>\n";
    s += "<div class=\"ebook-body\">\n";
    s += body;
    s += "\n</div>\n";
    s += "</body>\n";
    s += "</html>";
    return s;
}

// The role is free text placed in an attribute, so it is escaped; the type comes from the fixed
// table and needs no escaping.
std::string build_page_html(const EpubPage& page, std::string_view html) {
    std::string s = "<section epub:type=\"" + std::string(epub_type_for_role(page.role)) + "\" id=\"page-" +
                    xml_escape(page.role) + "\">\n";
    s += html;
    s += "\n</section>";
    return s;
}

// The id counts from 1 while the file name counts from 0: index 0 is "chapter-1" inside
// chapter_00.xhtml.
std::string build_chapter_html(std::size_t index, std::string_view html) {
    std::string s = "<section epub:type=\"chapter\" id=\"chapter-" + std::to_string(index + 1) + "\">\n";
    s += html;
    s += "\n</section>";
    return s;
}

// Pictures travel apart from the package: the writer receives their names and types with empty
// bytes, the real bytes gather in `stored`, and fix_opf_ids puts them in once the archive exists.
// The inline images must be extracted from all the fragments before resources are added, since
// that is what fills the table.
Bytes export_epub(db::Connection& conn, const EpubExportRequest& request) {
    Clock clock;
    // Every title and metadata text is cleaned and measured before any work: a title that holds
    // only characters XML cannot hold becomes empty, and so has no table-of-contents entry.
    std::string title = book_text(request.title, "The book title", kMaxTitleChars);
    std::string author = book_text(request.author, "The author", kMaxTitleChars);
    std::string language = book_text(request.language, "The language", kMaxTitleChars);
    std::string description = book_text(request.description, "The description", kMaxDescriptionChars);
    std::vector<std::string> front_titles = titles_of(request.front_pages, "front page");
    std::vector<std::string> chapter_titles = titles_of(request.chapters, "chapter");
    std::vector<std::string> back_titles = titles_of(request.back_pages, "back page");

    auto cover = load_cover(conn);
    double cover_load = clock.lap();

    Writer writer;
    writer.set_identifier(random_urn_uuid());
    writer.set_modified(utc_now_text());
    writer.set_title(std::move(title));
    // A package needs a language, so an empty one, also one emptied by the cleaning, becomes "en".
    writer.add_language(language.empty() ? "en" : std::move(language));
    writer.set_author(std::move(author));
    if (!description.empty()) writer.set_description(std::move(description));
    writer.add_stylesheet(request.css);

    // None for an unlisted level, which means that pictures are packed without shrinking.
    auto params = params_for_level(request.compression_level);
    StoredFiles stored;
    if (cover) {
        images::EncodedImage image = params
                                         ? compress_image(cover->data, cover->mime, params->max_side, params->quality)
                                         : packed_as_stored(std::move(cover->data), std::move(cover->mime));
        // The extension follows the encoded type, not the stored one: a PNG without alpha that was
        // compressed to JPEG is named as a JPEG.
        std::string file = "cover." + std::string(ext_for_mime(image.mime));
        writer.add_cover(file, {}, image.mime);
        // The key must equal the entry's full path in the archive, or the repair would not find it
        // and the empty bytes would stay. The image is moved last, after its type has been read.
        stored.emplace("OEBPS/" + file, std::move(image));
    }
    double setup = clock.lap();

    ImageTable table;
    auto front_html = process_html(html_of(request.front_pages), table, params, conn);
    double front_images = clock.lap();
    auto chapter_html = process_html(html_of(request.chapters), table, params, conn);
    double chapter_images = clock.lap();
    auto back_html = process_html(html_of(request.back_pages), table, params, conn);
    double back_images = clock.lap();

    std::size_t image_bytes = 0;
    // The map is ordered by image id, so resources are added in that order and not in order of
    // appearance. The size is summed before the bytes are moved out; the emptied entries stay in
    // the table, so its size is still right for the log.
    for (auto& [id, image] : table) {
        writer.add_resource(image.name, {}, image.mime);
        image_bytes += image.bytes.size();
        stored.emplace("OEBPS/" + image.name, images::EncodedImage{std::move(image.bytes), image.mime});
    }
    double add_resources = clock.lap();

    // Titles, processed fragments and request pages share one index. The three loops run in
    // reading order: front pages, chapters, back pages.
    for (std::size_t i = 0; i < request.front_pages.size(); ++i) {
        const auto& page = request.front_pages[i];
        writer.add_content(numbered_file("front", i), wrap_xhtml(front_titles[i], build_page_html(page, front_html[i])),
                           front_titles[i], front_page_landmark(page.role));
    }
    for (std::size_t i = 0; i < request.chapters.size(); ++i) {
        writer.add_content(numbered_file("chapter", i),
                           wrap_xhtml(chapter_titles[i], build_chapter_html(i, chapter_html[i])), chapter_titles[i],
                           Landmark::bodymatter);
    }
    // A back page is always a body matter landmark, even with the role "title" or "toc", though
    // its section still takes the epub:type of that role.
    for (std::size_t i = 0; i < request.back_pages.size(); ++i) {
        const auto& page = request.back_pages[i];
        writer.add_content(numbered_file("back", i), wrap_xhtml(back_titles[i], build_page_html(page, back_html[i])),
                           back_titles[i], Landmark::bodymatter);
    }
    double add_content = clock.lap();

    Bytes generated = writer.generate();
    double generate = clock.lap();
    // Needs the complete archive, because it replaces the empty picture entries by path and
    // rewrites the package document.
    Bytes repaired = fix_opf_ids(generated, stored);
    double fix_opf = clock.lap();

    // The image count and size cover inline images only, not the cover. Sizes are divided by 1024
    // × 1024, so 2,621,440 bytes print as 2.5MB. A line too long for the buffer would be cut, not
    // overrun it.
    char line[512];
    std::snprintf(line, sizeof line,
                  "[epub] timing: cover_load=%.0fms setup=%.0fms front_images=%.0fms chapter_images=%.0fms "
                  "back_images=%.0fms add_resources=%.0fms add_content=%.0fms generate=%.0fms fix_opf=%.0fms "
                  "total=%.0fms | %zu images (%.1fMB)",
                  cover_load, setup, front_images, chapter_images, back_images, add_resources, add_content, generate,
                  fix_opf, clock.total(), table.size(), static_cast<double>(image_bytes) / 1048576.0);
    log::info(kTarget, line);
    return repaired;
}

}  // namespace tlw::epub
