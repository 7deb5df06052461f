#pragma once
// A streaming pull reader for the XML inside e-book and word-processor files (EPUB, DOCX, ODT).
//
// It reads UTF-8 text held by the caller and hands out one event at a time: start tag, end tag,
// empty-element tag, text, CDATA, comment, XML declaration, processing instruction, document type
// and end of input. Text comes untrimmed and raw (references unexpanded); `unescape` expands the
// five predefined and the numeric references and fails on any other name. A tag's attributes come
// as (qualified name, raw value) pairs. Events are views into the caller's text and the reader's
// own buffers, valid until the next call.
//
// It checks well-formedness as it goes: end tags match their start tags, one root element with
// only white space, comments, processing instructions and a document type around it, attribute
// syntax and uniqueness, reference syntax, and UTF-8 with XML's allowed characters. The first fault
// throws `xml::Error` with a description and the byte position at which the reader stopped.
//
// It never processes a document type's declarations and never loads anything: entities declared in
// a DTD are not known to `unescape`, and nothing outside the given text is ever read.
// Only UTF-8 input is read (a byte-order mark is skipped).
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tlw::xml {

/// The reader's first fault: what() is the description, `position` the byte offset where it stopped.
struct Error : std::runtime_error {
    Error(const std::string& description, std::size_t at) : std::runtime_error(description), position(at) {}
    std::size_t position;
};

enum class Kind { start, end, empty, text, cdata, comment, decl, pi, doctype, eof };

/// One attribute of a tag, both parts as written.
struct Attribute {
    std::string_view name;   // qualified name, prefix included
    std::string_view value;  // raw, between the quotes, references unexpanded
};

/// One event. `name` is the qualified element name of a tag (or a processing instruction's
/// target); `text` is the raw content of text, CDATA, comments, declarations, processing
/// instructions (after the target) and document types (after "DOCTYPE").
struct Event {
    Kind kind = Kind::eof;
    std::string_view name;
    std::string_view text;
    std::span<const Attribute> attributes;
};

class Reader {
public:
    /// Reads `text`, which must outlive the reader.
    explicit Reader(std::string_view text);
    /// The next event; `Kind::eof` once the input is read (and again on every later call).
    /// Throws `Error` at the first fault; the reader must not be used after it.
    Event next();
    /// The byte offset the reader has reached.
    std::size_t position() const { return pos_; }

private:
    Event read_markup();
    Event read_text();
    Event read_tag();
    Event read_end_tag();
    Event read_comment();
    Event read_cdata();
    Event read_pi();
    Event read_doctype();
    std::string_view read_name(const char* what);
    void skip_space();
    void check_chars(std::size_t from, std::size_t to) const;
    void check_references(std::string_view raw, std::size_t at) const;

    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t body_start_ = 0;          // after a byte-order mark: where an XML declaration may stand
    std::vector<std::string_view> open_;  // names of the open elements
    std::vector<Attribute> attributes_;   // the current tag's, reused
    bool root_seen_ = false;
    bool doctype_seen_ = false;
};

/// `raw` with the five predefined references (amp, lt, gt, quot, apos) and numeric references to
/// allowed characters expanded; nothing when any other reference stands in it or one is malformed.
std::optional<std::string> unescape(std::string_view raw);

/// The line (from 1) of byte offset `position` in `text`.
std::size_t line_at(std::string_view text, std::size_t position);

}  // namespace tlw::xml
