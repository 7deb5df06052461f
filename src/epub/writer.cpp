/*
 * Builds an EPUB in memory on two tracks: the bytes of each added file go straight into the zip,
 * while a Package record collects what the closing documents have to list. The add methods first
 * call add_file, which refuses a taken path and settles the manifest id, and then write, which
 * puts the bytes under "OEBPS/". `generate` turns the record into the package document, NCX and
 * navigation document, so metadata may be set in any order but has to be complete by then.
 * Caller-supplied text reaches those three documents through xml_escape.
 */
#include "epub/writer.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/errors.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::epub {
namespace {

// Inserted without escaping into the guide, the NCX and the navigation document, so it must stay
// free of characters such as & and <.
constexpr std::string_view kTocName = "Table Of Contents";

// The full-path here is how a reader finds the package document; it must agree with the entry name
// used in `generate`.
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

constexpr std::string_view kDisplayOptions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<display_options>\n"
    "  <platform name=\"*\">\n"
    "    <option name=\"specified-fonts\">true</option>\n"
    "  </platform>\n"
    "</display_options>\n";

// Borrows the characters without copying, so the text must outlive the span. A temporary string
// passed within one call expression, as in `generate`, lives until that call returns.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// ASCII only: each byte of a multi-byte UTF-8 character fails the test, so derive_id turns a
// two-byte letter into two underscores.
bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A manifest id from a file path: "images/img-3.png" is "images_img-3_png". Ids must be XML
// names, so one that would start with a digit or a hyphen gets a prefix; a clash gets a number.
std::string derive_id(std::string_view path, const std::vector<std::string>& taken) {
    std::string base;
    for (char c : path) base += is_id_char(c) ? c : '_';
    // For example "3.png" becomes "3_png" and then "id_3_png". An empty path gives "id_", and the
    // test for empty has to come first because base[0] is read after it.
    if (base.empty() || !((base[0] >= 'a' && base[0] <= 'z') || (base[0] >= 'A' && base[0] <= 'Z') || base[0] == '_'))
        base = "id_" + base;
    std::string id = base;
    // Different paths can fold to one id: after "a.png" has taken "a_png", a file "a_png" gets
    // "a_png_2". Numbers are tried from 2 upwards until one is free.
    for (int n = 2; std::find(taken.begin(), taken.end(), id) != taken.end(); ++n) id = base + "_" + std::to_string(n);
    return id;
}

// There is no default case, so a compiler can warn about an enumerator left out; such a value
// would come out as "bodymatter".
std::string_view landmark_type(Landmark l) {
    switch (l) {
        case Landmark::titlepage: return "titlepage";
        case Landmark::toc: return "toc";
        case Landmark::bodymatter: break;
    }
    return "bodymatter";
}

// The guide's reference type for a landmark (the older package vocabulary).
std::string_view guide_type(Landmark l) {
    switch (l) {
        case Landmark::titlepage: return "title-page";
        case Landmark::toc: return "toc";
        case Landmark::bodymatter: break;
    }
    return "text";
}

}  // namespace

std::string xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        auto b = static_cast<unsigned char>(text[at]);
        // Printable ASCII is copied without decoding. Tab, line feed and carriage return lie below
        // 0x20, so they take the slower path and are let through by the test there.
        if (b >= 0x20 && b < 0x80) {
            out += text[at++];
            continue;
        }
        text_utils::Utf8Char ch = text_utils::decode_utf8(text, at);
        // An invalid byte is skipped alone, so decoding resumes at the very next byte and a valid
        // character after it is kept. The step must be at least 1 or the loop would stall.
        std::size_t length = ch.valid ? ch.length : 1;
        char32_t c = ch.code_point;
        bool allowed = ch.valid && (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF));
        if (allowed) out.append(text, at, length);
        at += length;
    }
    return out;
}

// Apostrophes stay as they are, so attribute values built from this must be in double quotes.
// Apply it once per text: a second pass would turn "&amp;" into "&amp;amp;".
std::string xml_escape(std::string_view text) {
    std::string clean = xml_text(text);
    std::string out;
    out.reserve(clean.size());
    for (char c : clean) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string random_urn_uuid() {
    std::array<unsigned char, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw Error("could not make a book identifier");
    // Sets the version and variant bits and keeps the other random ones: 0xab in byte 6 becomes
    // 0x4b, and 0xff in byte 8 becomes 0xbf. The first digit of byte 8 is therefore 8, 9, a or b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char text[64];
    // The result is 9 characters of prefix plus 36 of UUID, 46 bytes with the terminator, which
    // fits the buffer.
    std::snprintf(text, sizeof text, "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string package_document(const Package& p) {
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // unique-identifier points at the id of the dc:identifier element below; the two must change
    // together.
    s += "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"epub-id-1\">\n";
    s += "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    s += "    <dc:identifier id=\"epub-id-1\">" + xml_escape(p.identifier) + "</dc:identifier>\n";
    s += "    <dc:title>" + xml_escape(p.title) + "</dc:title>\n";
    s += "    <dc:language>" + xml_escape(p.language) + "</dc:language>\n";
    s += "    <dc:creator id=\"epub-creator-0\">" + xml_escape(p.author) + "</dc:creator>\n";
    s += "    <meta refines=\"#epub-creator-0\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n";
    if (!p.description.empty()) s += "    <dc:description>" + xml_escape(p.description) + "</dc:description>\n";
    s += "    <meta property=\"dcterms:modified\">" + xml_escape(p.modified) + "</meta>\n";
    // EPUB 2 readers find the cover through this meta, whose content is a manifest id and not a
    // path; EPUB 3 readers use the cover-image property in the manifest.
    for (const auto& f : p.files)
        if (f.cover) s += "    <meta name=\"cover\" content=\"" + xml_escape(f.id) + "\"/>\n";
    s += "  </metadata>\n";
    s += "  <manifest>\n";
    // These two ids are fixed, and the spine's toc attribute refers to "ncx". add_file reserves
    // both so that no derived id can collide with them.
    s += "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    s += "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
    for (const auto& f : p.files) {
        s += "    <item id=\"" + xml_escape(f.id) + "\" href=\"" + xml_escape(f.path) + "\" media-type=\"" +
             xml_escape(f.mime) + "\"";
        if (f.cover) s += " properties=\"cover-image\"";
        s += "/>\n";
    }
    s += "  </manifest>\n";
    s += "  <spine toc=\"ncx\" page-progression-direction=\"ltr\">\n";
    for (const auto& c : p.contents) s += "    <itemref idref=\"" + xml_escape(c.id) + "\"/>\n";
    s += "  </spine>\n";
    s += "  <guide>\n";
    s += "    <reference type=\"toc\" title=\"" + std::string(kTocName) + "\" href=\"nav.xhtml\"/>\n";
    // One reference per kind: the first titled document of each landmark.
    bool seen[3] = {false, false, false};
    // An untitled document is passed over without marking its kind as seen. With a titled title
    // page and three titled chapters of kind bodymatter, the loop writes one "title-page"
    // reference and one "text" reference, to the first chapter. `seen` is indexed by the
    // enumerator's value, so a further landmark needs a larger array.
    for (const auto& c : p.contents) {
        auto k = static_cast<int>(c.landmark);
        if (c.title.empty() || seen[k]) continue;
        seen[k] = true;
        s += "    <reference type=\"" + std::string(guide_type(c.landmark)) + "\" title=\"" + xml_escape(c.title) +
             "\" href=\"" + xml_escape(c.path) + "\"/>\n";
    }
    s += "  </guide>\n";
    s += "</package>\n";
    return s;
}

std::string ncx_document(const Package& p) {
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n";
    s += "  <head>\n";
    // Must be the same text as the package's dc:identifier, which is why both come from
    // p.identifier.
    s += "    <meta name=\"dtb:uid\" content=\"" + xml_escape(p.identifier) + "\"/>\n";
    s += "    <meta name=\"dtb:depth\" content=\"1\"/>\n";
    s += "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n";
    s += "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n";
    s += "  </head>\n";
    s += "  <docTitle>\n    <text>" + std::string(kTocName) + "</text>\n  </docTitle>\n";
    s += "  <navMap>\n";
    int n = 0;
    for (const auto& c : p.contents) {
        if (c.title.empty()) continue;
        // Counted after the skip, so numbers have no gaps: titles "A", "" and "B" give navPoint-1
        // and navPoint-2.
        ++n;
        s += "    <navPoint id=\"navPoint-" + std::to_string(n) + "\" playOrder=\"" + std::to_string(n) + "\">\n";
        s += "      <navLabel>\n        <text>" + xml_escape(c.title) + "</text>\n      </navLabel>\n";
        s += "      <content src=\"" + xml_escape(c.path) + "\"/>\n";
        s += "    </navPoint>\n";
    }
    s += "  </navMap>\n";
    s += "</ncx>\n";
    return s;
}

std::string nav_document(const Package& p) {
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<!DOCTYPE html>\n";
    s += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n";
    s += "<head>\n";
    s += "  <meta charset=\"UTF-8\" />\n";
    s += "  <title>" + std::string(kTocName) + "</title>\n";
    s += "</head>\n";
    s += "<body>\n";
    s += "  <nav epub:type=\"toc\" id=\"toc\">\n";
    s += "    <h1>" + std::string(kTocName) + "</h1>\n";
    s += "    <ol>\n";
    // Gathered in the same pass as the table of contents, so both lists hold the same documents in
    // the same order; the section is left out when no document has a title.
    std::string landmarks;
    for (const auto& c : p.contents) {
        if (c.title.empty()) continue;
        s += "      <li><a href=\"" + xml_escape(c.path) + "\">" + xml_escape(c.title) + "</a></li>\n";
        landmarks += "      <li><a epub:type=\"" + std::string(landmark_type(c.landmark)) + "\" href=\"" +
                     xml_escape(c.path) + "\">" + xml_escape(c.title) + "</a></li>\n";
    }
    s += "    </ol>\n";
    s += "  </nav>\n";
    if (!landmarks.empty()) {
        s += "  <nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n";
        s += "    <h2>Landmarks</h2>\n";
        s += "    <ol>\n" + landmarks + "    </ol>\n";
        s += "  </nav>\n";
    }
    s += "</body>\n";
    s += "</html>\n";
    return s;
}

Writer::Writer() {
    // The EPUB container format wants this entry first and uncompressed, so that the file type can
    // be recognised from the leading bytes. Nothing may be written before it.
    write("mimetype", as_bytes("application/epub+zip"), zip::Method::stored);
    write("META-INF/container.xml", as_bytes(kContainer), zip::Method::deflated);
    write("META-INF/com.apple.ibooks.display-options.xml", as_bytes(kDisplayOptions), zip::Method::deflated);
}

// Turns the zip library's errors into Error, so callers handle one type. The name in the message
// is the full entry name, while add_file reports the path relative to "OEBPS".
void Writer::write(const std::string& name, std::span<const std::uint8_t> data, zip::Method method) {
    try {
        zip_.add(name, data, method);
    } catch (const zip::Error& e) {
        if (name == "mimetype") throw Error(std::string("could not write mimetype in epub: ") + e.what());
        throw Error("could not write file '" + name + "' in epub: " + e.what());
    }
}

// Works on the record alone and throws before changing it, so a refused path leaves neither a
// manifest entry nor archive data. "cover-image" is reserved even in a book without a cover: a
// resource with that path becomes "cover-image_2".
void Writer::add_file(const std::string& path, std::string mime, bool cover) {
    std::vector<std::string> taken{"ncx", "nav", "cover-image"};
    for (const auto& f : package_.files) taken.push_back(f.id);
    for (const auto& f : package_.files)
        if (f.path == path) throw Error("could not create file '" + path + "' in epub: the name is taken");
    std::string id = cover ? "cover-image" : derive_id(path, taken);
    package_.files.push_back(ManifestFile{path, std::move(mime), std::move(id), cover});
}

// The path is fixed, so a second call throws because the name is taken.
void Writer::add_stylesheet(std::string_view css) {
    add_file("stylesheet.css", "text/css", false);
    write("OEBPS/stylesheet.css", as_bytes(css), zip::Method::deflated);
}

void Writer::add_cover(const std::string& file_name, const Bytes& bytes, const std::string& mime) {
    // Needed because a cover's id is fixed and does not go through derive_id: a second cover under
    // another path would repeat the id in the manifest.
    for (const auto& f : package_.files)
        if (f.cover) throw Error("could not create file '" + file_name + "' in epub: the book has a cover");
    add_file(file_name, mime, true);
    write("OEBPS/" + file_name, bytes, zip::Method::stored);
}

// `bytes` may be empty when fix_opf_ids is to supply the content later. Its key must then carry
// the prefix: "images/img-7.png" here is "OEBPS/images/img-7.png" there.
void Writer::add_resource(const std::string& path, const Bytes& bytes, const std::string& mime) {
    add_file(path, mime, false);
    write("OEBPS/" + path, bytes, zip::Method::stored);
}

void Writer::add_content(const std::string& file_name, std::string_view xhtml, std::string title, Landmark landmark) {
    add_file(file_name, "application/xhtml+xml", false);
    // files.back() is the entry add_file has just appended, so this must follow that call
    // directly; the spine then refers to the id really given, including any number added for a
    // clash.
    package_.contents.push_back(ContentEntry{file_name, package_.files.back().id, std::move(title), landmark});
    write("OEBPS/" + file_name, as_bytes(xhtml), zip::Method::deflated);
}

// Call this last: files or metadata added afterwards would be absent from the three documents,
// which are written from the record as it stands now.
Bytes Writer::generate() {
    write("OEBPS/content.opf", as_bytes(package_document(package_)), zip::Method::deflated);
    write("OEBPS/toc.ncx", as_bytes(ncx_document(package_)), zip::Method::deflated);
    write("OEBPS/nav.xhtml", as_bytes(nav_document(package_)), zip::Method::deflated);
    try {
        return zip_.finish();
    } catch (const zip::Error& e) {
        throw Error(std::string("could not write epub: ") + e.what());
    }
}

}  // namespace tlw::epub
