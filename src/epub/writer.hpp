#pragma once
// The EPUB 3.0 package writer: an archive built in memory in the order things are added. Creating
// it writes "mimetype" (stored), the container document and the display options; the style sheet,
// the cover, resources and content documents follow as they are added; `generate` appends the
// package document, the NCX and the navigation document and answers the archive's bytes.
//
// The package document carries the identifier "epub-id-1" (the `identifier` text), one title, one
// language, one creator with the role "aut", the description when set, the modification time, the
// cover meta, the manifest (NCX, navigation document, then every file in the order added), the
// spine of the content documents and a guide. Manifest ids are derived from the file paths. The
// tables of contents list every content document with a title, flat, in spine order; the
// navigation document also lists them as landmarks.
//
// Every failure throws Error with a text naming the file that could not be written.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub.hpp"
#include "zip/zip.hpp"

namespace tlw::epub {

/// One file of the manifest, in the order added.
struct ManifestFile {
    std::string path;  // relative to "OEBPS"
    std::string mime;
    std::string id;
    bool cover = false;
};

/// One content document, in spine order.
struct ContentEntry {
    std::string path;
    std::string id;
    std::string title;  // empty: in the spine, not in the tables of contents
    Landmark landmark = Landmark::bodymatter;
};

/// What the package document, the NCX and the navigation document are written from.
struct Package {
    std::string identifier;  // "urn:uuid:..."
    std::string title;
    std::string language;
    std::string author;
    std::string description;  // empty: none
    std::string modified;     // "YYYY-MM-DDThh:mm:ssZ"
    std::vector<ManifestFile> files;
    std::vector<ContentEntry> contents;
};

/// The texts of the package's own documents.
std::string package_document(const Package& package);
std::string ncx_document(const Package& package);
std::string nav_document(const Package& package);

/// `text` without the characters XML 1.0 cannot hold: control characters other than tab, line
/// feed and carriage return, U+FFFE, U+FFFF and bytes that are not UTF-8.
std::string xml_text(std::string_view text);

/// `xml_text` of the text escaped for XML character data and attribute values.
std::string xml_escape(std::string_view text);

/// A fresh version-4 UUID as "urn:uuid:xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string random_urn_uuid();

class Writer {
public:
    /// A new archive holding "mimetype", the container document and the display options.
    Writer();

    void set_title(std::string title) { package_.title = std::move(title); }
    void add_language(std::string language) { package_.language = std::move(language); }
    void set_author(std::string author) { package_.author = std::move(author); }
    void set_description(std::string description) { package_.description = std::move(description); }
    void set_identifier(std::string identifier) { package_.identifier = std::move(identifier); }
    void set_modified(std::string modified) { package_.modified = std::move(modified); }

    /// "stylesheet.css", deflated.
    void add_stylesheet(std::string_view css);
    /// The cover picture at `file_name`, stored, listed with the cover-image property.
    void add_cover(const std::string& file_name, const Bytes& bytes, const std::string& mime);
    /// A picture or other resource at `path`, stored.
    void add_resource(const std::string& path, const Bytes& bytes, const std::string& mime);
    /// A content document at `file_name`, deflated, appended to the spine.
    void add_content(const std::string& file_name, std::string_view xhtml, std::string title, Landmark landmark);

    /// Appends the package document, the NCX and the navigation document; answers the archive.
    Bytes generate();

    const Package& package() const { return package_; }

private:
    void add_file(const std::string& path, std::string mime, bool cover);
    void write(const std::string& name, std::span<const std::uint8_t> data, zip::Method method);
    zip::Writer zip_;
    Package package_;
};

}  // namespace tlw::epub
