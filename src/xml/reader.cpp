/*
 * Splits XML text into events in one forward pass, checking each construct before handing it out.
 * next() looks at the byte at pos_: '<' goes to read_markup, which picks a reader by prefix, and
 * other bytes go to read_text. Each reader leaves pos_ just past what it consumed, so the next
 * call starts at the following construct. The stack open_ pairs end tags with start tags, and
 * together with root_seen_ it tells whether the reader stands before, inside or after the root
 * element. unescape and line_at work on plain text and need no reader.
 */
#include "xml/reader.hpp"

#include <algorithm>
#include <unordered_set>

#include "text_utils/utf8.hpp"

namespace tlw::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are ASCII letters, '_' and ':' then also digits, '-' and '.'; every non-ASCII character
// is taken as a name character (the checks of the character pass still apply to it).
bool is_name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool is_name_char(unsigned char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The gaps shut out the surrogates 0xD800 to 0xDFFF as well as 0xFFFE and 0xFFFF, so "&#xD800;" is
// refused although its digits parse.
bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// `at` must not exceed text.size(): the subtraction is unsigned and would wrap round to a huge
// length. The callers here pass 0, a position already checked to be inside the text, or one that
// find returned.
bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool is_all_space(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

// The character of a numeric reference's digits ("#65" or "#x41"), if it names an allowed one.
std::optional<char32_t> numeric_reference(std::string_view body) {
    // Callers make sure that body begins with '#', so substr(1) stays in range. Only a small 'x'
    // marks hexadecimal.
    bool hex = body.size() > 1 && body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits cannot overflow: 0xFFFFFFFF just fills 32 bits, while a ninth hexadecimal digit
    // could wrap round to an allowed character.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // For "#x41" the value is 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    if (!is_xml_char(value)) return std::nullopt;
    return value;
}

bool is_name(std::string_view text) {
    if (text.empty() || !is_name_start(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

}  // namespace

Reader::Reader(std::string_view text) : in_(text) {
    // Both positions move together: read_pi accepts an XML declaration only at body_start_, which
    // is byte 3 after a mark and byte 0 without one.
    if (starts_with_at(in_, 0, "\xEF\xBB\xBF")) pos_ = body_start_ = 3;
}

Event Reader::next() {
    // pos_ does not move here, so later calls end in the same place. Open elements are tested
    // first: "<a>" is reported as unfinished, while input that is empty or holds only comments is
    // reported as having no root.
    if (pos_ >= in_.size()) {
        if (!open_.empty()) throw Error("end of input inside element <" + std::string(open_.back()) + ">", pos_);
        if (!root_seen_) throw Error("no root element", pos_);
        return Event{};
    }
    return in_[pos_] == '<' ? read_markup() : read_text();
}

// The order matters: the bare "<!" test must follow the three longer "<!" forms, or it would
// refuse comments, CDATA and document types. Whatever no prefix claims is read as a tag, and
// read_name then refuses it if no name follows the '<'.
Event Reader::read_markup() {
    if (starts_with_at(in_, pos_, "<!--")) return read_comment();
    if (starts_with_at(in_, pos_, "<![CDATA[")) return read_cdata();
    if (starts_with_at(in_, pos_, "<!DOCTYPE")) return read_doctype();
    if (starts_with_at(in_, pos_, "<?")) return read_pi();
    if (starts_with_at(in_, pos_, "</")) return read_end_tag();
    if (starts_with_at(in_, pos_, "<!")) throw Error("unknown markup declaration", pos_);
    return read_tag();
}

Event Reader::read_text() {
    std::size_t start = pos_;
    // Without a further '<' find gives npos, which min turns into the end of input. At least one
    // byte is consumed, because next() comes here only when the byte at pos_ is not '<'.
    std::size_t end = std::min(in_.find('<', pos_), in_.size());
    std::string_view text = in_.substr(start, end - start);
    check_chars(start, end);
    // White space outside the root is still handed out as a text event. The fault's position is
    // the first byte that is not white space: offset 6 for "<a/>\n x", where the newline is one
    // byte.
    if (open_.empty() && !is_all_space(text))
        throw Error(
            root_seen_ ? "text after the root element" : "text before the root element",
            start + static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), is_space) - text.begin()));
    if (std::size_t at = text.find("]]>"); at != std::string_view::npos)
        throw Error("\"]]>\" is not allowed in text", start + at);
    check_references(text, start);
    pos_ = end;
    return Event{Kind::text, {}, text, {}};
}

std::string_view Reader::read_name(const char* what) {
    std::size_t start = pos_;
    if (pos_ >= in_.size() || !is_name_start(static_cast<unsigned char>(in_[pos_])))
        throw Error(std::string("expected ") + what, pos_);
    while (pos_ < in_.size() && is_name_char(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    // The name tests accept each byte from 0x80 up without decoding it, so broken UTF-8 inside a
    // name is caught here.
    check_chars(start, pos_);
    return in_.substr(start, pos_ - start);
}

void Reader::skip_space() {
    while (pos_ < in_.size() && is_space(in_[pos_])) ++pos_;
}

Event Reader::read_tag() {
    // root_seen_ is set as soon as the root opens, so only together with an empty open_ does it
    // mean that the root has been closed.
    if (root_seen_ && open_.empty()) throw Error("element after the root element", pos_);
    ++pos_;  // '<'
    std::string_view name = read_name("an element name after '<'");
    attributes_.clear();
    // A tag may carry any number of attributes. The few of an ordinary tag are compared one by one;
    // past that the names go into a set, so that a tag with a hundred thousand of them is still
    // read in one pass.
    constexpr std::size_t few_attributes = 8;
    std::unordered_set<std::string_view> names;
    for (;;) {
        // Remembers where the previous item ended. In <a b="1"c="2"> skip_space moves nothing
        // before c, so pos_ still equals before and the tag is refused.
        std::size_t before = pos_;
        skip_space();
        if (pos_ >= in_.size()) throw Error("end of input inside tag <" + std::string(name) + ">", pos_);
        if (in_[pos_] == '>' || starts_with_at(in_, pos_, "/>")) break;
        if (pos_ == before) throw Error("expected white space, '>' or '/>' in tag <" + std::string(name) + ">", pos_);
        std::size_t name_at = pos_;
        std::string_view attribute = read_name("an attribute name");
        skip_space();
        if (pos_ >= in_.size() || in_[pos_] != '=')
            throw Error("expected '=' after attribute " + std::string(attribute), pos_);
        ++pos_;
        skip_space();
        if (pos_ >= in_.size() || (in_[pos_] != '"' && in_[pos_] != '\''))
            throw Error("expected a quoted value for attribute " + std::string(attribute), pos_);
        char quote = in_[pos_++];
        std::size_t value_at = pos_;
        // Only the quote that opened the value ends it, so the other kind may stand inside, as in
        // b='say "x"'.
        std::size_t close = in_.find(quote, pos_);
        if (close == std::string_view::npos) throw Error("end of input inside an attribute value", in_.size());
        std::string_view value = in_.substr(value_at, close - value_at);
        check_chars(value_at, close);
        if (std::size_t lt = value.find('<'); lt != std::string_view::npos)
            throw Error("'<' in the value of attribute " + std::string(attribute), value_at + lt);
        check_references(value, value_at);
        bool repeated = false;
        if (attributes_.size() < few_attributes) {
            repeated = std::any_of(attributes_.begin(), attributes_.end(),
                                   [&](const Attribute& seen) { return seen.name == attribute; });
        } else {
            // The first eight attributes are compared one by one. At the ninth, names is still
            // empty and takes those eight before the ninth is inserted; from then on each
            // attribute costs one insert, and an insert that adds nothing means a repeated name.
            // The set holds views into the input, so growth of attributes_ does not disturb it.
            if (names.empty())
                for (const Attribute& seen : attributes_) names.insert(seen.name);
            repeated = !names.insert(attribute).second;
        }
        if (repeated) throw Error("attribute " + std::string(attribute) + " given twice", name_at);
        attributes_.push_back(Attribute{attribute, value});
        pos_ = close + 1;
    }
    // The loop breaks only at '>' or "/>", so this one byte tells the two apart.
    bool empty = in_[pos_] == '/';
    pos_ += empty ? 2 : 1;
    // An empty element is not pushed on open_, as no end tag will follow. If open_ is empty, this
    // element is the whole root; otherwise the enclosing start tag has already set root_seen_.
    if (empty) {
        if (open_.empty()) root_seen_ = true;
    } else {
        open_.push_back(name);
        root_seen_ = true;
    }
    return Event{empty ? Kind::empty : Kind::start, name, {}, attributes_};
}

Event Reader::read_end_tag() {
    std::size_t start = pos_;
    pos_ += 2;
    std::string_view name = read_name("an element name after '</'");
    skip_space();
    if (pos_ >= in_.size() || in_[pos_] != '>') throw Error("expected '>' to end </" + std::string(name) + ">", pos_);
    if (open_.empty()) throw Error("end tag </" + std::string(name) + "> without a start tag", start);
    // Only the innermost open element may end: "<a><b></a>" fails at offset 6, where "</a>"
    // begins.
    if (open_.back() != name)
        throw Error("end tag </" + std::string(name) + "> does not match <" + std::string(open_.back()) + ">", start);
    open_.pop_back();
    ++pos_;
    return Event{Kind::end, name, {}, {}};
}

Event Reader::read_comment() {
    std::size_t start = pos_ + 4;
    // Looks for "--" and not for "-->", because the first pair of hyphens has to be the end.
    // "<!--a--->" is therefore refused: its first pair is followed by '-' and not by '>'.
    std::size_t close = in_.find("--", start);
    if (close == std::string_view::npos) throw Error("end of input inside a comment", in_.size());
    check_chars(start, close);
    if (!starts_with_at(in_, close, "-->")) throw Error("\"--\" inside a comment", close);
    pos_ = close + 3;
    return Event{Kind::comment, {}, in_.substr(start, close - start), {}};
}

Event Reader::read_cdata() {
    if (open_.empty()) throw Error("CDATA outside the root element", pos_);
    std::size_t start = pos_ + 9;
    // The first "]]>" ends the section. Nothing inside counts as markup or as a reference, so
    // check_references is not called and a bare '&' is accepted.
    std::size_t close = in_.find("]]>", start);
    if (close == std::string_view::npos) throw Error("end of input inside a CDATA section", in_.size());
    check_chars(start, close);
    pos_ = close + 3;
    return Event{Kind::cdata, {}, in_.substr(start, close - start), {}};
}

Event Reader::read_pi() {
    std::size_t start = pos_;
    pos_ += 2;
    std::string_view target = read_name("a processing instruction target");
    std::size_t close = in_.find("?>", pos_);
    if (close == std::string_view::npos) throw Error("end of input inside a processing instruction", in_.size());
    // With an empty body no white space is needed: in "<?t?>" pos_ already equals close.
    if (pos_ < close && !is_space(in_[pos_])) throw Error("expected white space after <?" + std::string(target), pos_);
    check_chars(pos_, close);
    std::string_view body = in_.substr(pos_, close - pos_);
    std::size_t lead = 0;
    while (lead < body.size() && is_space(body[lead])) ++lead;
    body.remove_prefix(lead);
    pos_ = close + 2;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "XML" and "Xml" are caught
    // too. A longer target such as "xml-stylesheet" passes as an ordinary instruction.
    bool reserved =
        target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
    // Must come before the reserved test, which is also true for the exact spelling "xml".
    if (target == "xml") {
        // Even one space or comment ahead of the declaration moves start away from body_start_ and
        // is a fault.
        if (start != body_start_) throw Error("XML declaration not at the start of the document", start);
        if (!body.starts_with("version")) throw Error("XML declaration without a version", start);
        return Event{Kind::decl, target, body, {}};
    }
    if (reserved) throw Error("reserved processing instruction target " + std::string(target), start);
    return Event{Kind::pi, target, body, {}};
}

Event Reader::read_doctype() {
    std::size_t start = pos_;
    if (root_seen_ || doctype_seen_) throw Error("document type not before the root element", start);
    pos_ += 9;
    if (pos_ >= in_.size() || !is_space(in_[pos_])) throw Error("expected white space after <!DOCTYPE", pos_);
    std::size_t body = pos_;
    // The internal subset is skipped whole, never interpreted: quoted texts and comments may hold
    // brackets and '>'.
    int depth = 0;
    // Only a '>' at depth 0 ends the declaration. In <!DOCTYPE a [<!ENTITY b ">">]> the first '>'
    // is jumped over with its quotes, the second stands at depth 1, and the third comes after ']'
    // has brought depth back to 0.
    while (pos_ < in_.size()) {
        char c = in_[pos_];
        if (c == '"' || c == '\'') {
            std::size_t close = in_.find(c, pos_ + 1);
            // An unclosed quote or comment leaves the loop and ends in the throw below it.
            if (close == std::string_view::npos) break;
            pos_ = close + 1;
        } else if (depth > 0 && starts_with_at(in_, pos_, "<!--")) {
            std::size_t close = in_.find("-->", pos_ + 4);
            if (close == std::string_view::npos) break;
            pos_ = close + 3;
        } else if (c == '[') {
            ++depth, ++pos_;
        } else if (c == ']' && depth > 0) {
            --depth, ++pos_;
        } else if (c == '>' && depth == 0) {
            // The loop looks at single bytes only, so the characters of the whole body, skipped
            // parts included, are checked here in one go.
            check_chars(body, pos_);
            doctype_seen_ = true;
            std::string_view text = in_.substr(body, pos_ - body);
            ++pos_;
            return Event{Kind::doctype, {}, text, {}};
        } else {
            ++pos_;
        }
    }
    throw Error("end of input inside the document type", in_.size());
}

void Reader::check_chars(std::size_t from, std::size_t to) const {
    for (std::size_t at = from; at < to;) {
        auto c = static_cast<unsigned char>(in_[at]);
        // Bytes 0x20 to 0x7F are allowed characters of one byte and need no decoding. Tabs and
        // line ends take the longer way, as do the other control characters, which is_xml_char
        // refuses.
        if (c >= 0x20 && c < 0x80) {
            ++at;
            continue;
        }
        text_utils::Utf8Char ch = text_utils::decode_utf8(in_, at);
        if (!ch.valid) throw Error("input is not valid UTF-8", at);
        if (!is_xml_char(ch.code_point)) throw Error("character not allowed in XML", at);
        at += ch.length;
    }
}

void Reader::check_references(std::string_view raw, std::size_t at) const {
    // Going on from amp + 1 is enough: a body that passed holds no '&', so the next one found lies
    // after its ';'.
    for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', amp + 1)) {
        std::size_t semi = raw.find(';', amp + 1);
        // Without a ';' the body stays empty and fails, so "a & b" is malformed.
        std::string_view body =
            semi == std::string_view::npos ? std::string_view{} : raw.substr(amp + 1, semi - amp - 1);
        // A name only has to be well formed here: "&foo;" is read without a fault, though unescape
        // returns nothing for it.
        bool ok = !body.empty() && (body[0] == '#' ? numeric_reference(body).has_value() : is_name(body));
        if (!ok) throw Error("malformed reference", at + amp);
    }
}

std::optional<std::string> unescape(std::string_view raw) {
    std::string out;
    // A reference is longer than the UTF-8 character it stands for ("&lt;" gives one byte,
    // "&#128;" two), so out does not outgrow this reservation.
    out.reserve(raw.size());
    std::size_t from = 0;
    for (std::size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', from)) {
        out.append(raw.substr(from, amp - from));
        std::size_t semi = raw.find(';', amp + 1);
        if (semi == std::string_view::npos) return std::nullopt;
        std::string_view body = raw.substr(amp + 1, semi - amp - 1);
        if (body == "amp")
            out += '&';
        else if (body == "lt")
            out += '<';
        else if (body == "gt")
            out += '>';
        else if (body == "quot")
            out += '"';
        else if (body == "apos")
            out += '\'';
        else if (auto c = body.empty() || body[0] != '#' ? std::nullopt : numeric_reference(body))
            text_utils::append_utf8(*c, out);
        else
            return std::nullopt;
        // The search goes on behind the ';' and does not look at the output again, so "&amp;lt;"
        // becomes "&lt;" and stays that way.
        from = semi + 1;
    }
    out.append(raw.substr(from));
    return out;
}

std::size_t line_at(std::string_view text, std::size_t position) {
    position = std::min(position, text.size());
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

}  // namespace tlw::xml
