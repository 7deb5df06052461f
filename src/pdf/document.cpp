#include "pdf/document.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "base/errors.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::pdf {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kListIndentMm = 10;
constexpr double kMarkGapMm = 2;
// Slack for the sums of line heights, so a page that fits exactly is not turned.
constexpr double kFitSlack = 1e-6;

double pt(double mm) { return mm * kPointsPerMm; }
double mm(double points) { return points / kPointsPerMm; }

// FreeType's library is shared by every export: cairo may let go of a face after the export that
// made it has ended, and the face must be released with the library it came from. FreeType wants
// face creation and release serialised per library.
struct FreeType {
    std::mutex mutex;
    FT_Library library = nullptr;
};

FreeType& freetype() {
    static FreeType* ft = [] {
        auto* f = new FreeType;
        if (FT_Init_FreeType(&f->library) != 0) {
            f->library = nullptr;
        }
        return f;
    }();
    return *ft;
}

// A face and the bytes it reads from, released together when cairo drops its font face.
struct HeldFace {
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
};

void release_face(void* data) {
    auto* held = static_cast<HeldFace*>(data);
    {
        std::lock_guard lock(freetype().mutex);
        FT_Done_Face(held->face);
    }
    delete held;
}

const cairo_user_data_key_t kHeldFaceKey{};

// FreeType's own texts for its error codes (Debian builds it without FT_Error_String's table).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
const struct {
    int code;
    const char* text;
} kFreeTypeErrors[] =
#include FT_ERRORS_H

    std::string freetype_reason(FT_Error err) {
    std::string out = "FreeType error " + std::to_string(err);
    for (const auto& e : kFreeTypeErrors) {
        if (e.text != nullptr && e.code == err) {
            return out + " (" + e.text + ")";
        }
    }
    return out;
}

cairo_font_face_t* load_face(const FaceBytes& source) {
    FreeType& ft = freetype();
    if (ft.library == nullptr) {
        throw Error("cannot start FreeType");
    }
    auto* held = new HeldFace{{source.bytes.begin(), source.bytes.end()}, nullptr};
    FT_Error err;
    {
        std::lock_guard lock(ft.mutex);
        err = FT_New_Memory_Face(ft.library, held->bytes.data(), static_cast<FT_Long>(held->bytes.size()), 0,
                                 &held->face);
    }
    std::string name(source.name);
    if (err != 0) {
        delete held;
        throw Error("cannot load font face " + name + ": " + freetype_reason(err));
    }
    if (!FT_IS_SFNT(held->face) || !FT_IS_SCALABLE(held->face)) {
        release_face(held);
        throw Error("cannot load font face " + name + ": not a TrueType font");
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(held->face, 0);
    if (cairo_font_face_set_user_data(face, &kHeldFaceKey, held, release_face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        release_face(held);
        throw Error("cannot load font face " + name + ": out of memory");
    }
    return face;
}

}  // namespace

struct FontFamily::Impl {
    std::array<cairo_font_face_t*, 4> faces{};

    ~Impl() {
        for (auto* f : faces) {
            if (f != nullptr) {
                cairo_font_face_destroy(f);
            }
        }
    }
};

FontFamily::FontFamily(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFamily::FontFamily(FontFamily&&) noexcept = default;
FontFamily& FontFamily::operator=(FontFamily&&) noexcept = default;
FontFamily::~FontFamily() = default;

FontFamily FontFamily::load(std::span<const FaceBytes> faces) {
    if (faces.size() != 4) {
        throw Error("a font family needs four faces: regular, bold, italic and bold italic");
    }
    auto impl = std::make_unique<Impl>();
    for (std::size_t i = 0; i < 4; ++i) {
        impl->faces[i] = load_face(faces[i]);
    }
    return FontFamily(std::move(impl));
}

namespace {

// A stretch of one line in one face and size, its advance in points.
struct Run {
    cairo_scaled_font_t* font = nullptr;
    std::string text;
    double width = 0;
};

struct Line {
    std::vector<Run> runs;
    double width = 0;   // without the white space at its end
    double height = 0;  // line box: the tallest font's line height times the line spacing
    double ascent = 0;
    double descent = 0;
};

struct ScaledFonts {
    const FontFamily::Impl* family = nullptr;
    cairo_font_options_t* options = nullptr;
    std::map<std::pair<int, double>, cairo_scaled_font_t*> cache;

    explicit ScaledFonts(const FontFamily::Impl& f) : family(&f), options(cairo_font_options_create()) {
        // Outline metrics, as print wants: hinted advances would drift from the glyphs' true widths.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    }
    ScaledFonts(const ScaledFonts&) = delete;
    ScaledFonts& operator=(const ScaledFonts&) = delete;
    ~ScaledFonts() {
        for (auto& [key, font] : cache) {
            cairo_scaled_font_destroy(font);
        }
        cairo_font_options_destroy(options);
    }

    cairo_scaled_font_t* get(bool bold, bool italic, double size) {
        int index = (bold ? 1 : 0) + (italic ? 2 : 0);
        auto key = std::make_pair(index, size);
        auto it = cache.find(key);
        if (it != cache.end()) {
            return it->second;
        }
        cairo_matrix_t font_matrix;
        cairo_matrix_t identity;
        cairo_matrix_init_scale(&font_matrix, size, size);
        cairo_matrix_init_identity(&identity);
        cairo_scaled_font_t* font = cairo_scaled_font_create(family->faces[index], &font_matrix, &identity, options);
        if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
            std::string reason = cairo_status_to_string(cairo_scaled_font_status(font));
            cairo_scaled_font_destroy(font);
            throw Error("cannot scale a font face: " + reason);
        }
        cache.emplace(key, font);
        return font;
    }
};

double advance(cairo_scaled_font_t* font, const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    cairo_text_extents_t ext;
    cairo_scaled_font_text_extents(font, text.c_str(), &ext);
    return ext.x_advance;
}

// The byte length of `text` without the white space at its end.
std::size_t trimmed_length(std::string_view text) {
    std::string_view kept = text_utils::trim_white(text);
    if (kept.empty()) {
        return 0;
    }
    return static_cast<std::size_t>(kept.data() - text.data()) + kept.size();
}

bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Text as it can be drawn: a tab becomes a space; the other control characters are dropped (a NUL
// would end the text where cairo reads it), except the line breaks, which the line breaker honours
// and a line's end never draws; a noncharacter, which cairo refuses and would fail the whole
// document for, and a malformed sequence become U+FFFD.
std::string drawable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const text_utils::Utf8Char c = text_utils::decode_utf8(text, at);
        const char32_t cp = c.code_point;
        if (!c.valid || is_noncharacter(cp)) {
            out += "\uFFFD";
        } else if (cp == '\t') {
            out += ' ';
        } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            const bool line_break = (cp >= 0x0A && cp <= 0x0D) || cp == 0x85;
            if (line_break) out.append(text, at, c.length);
        } else {
            out.append(text, at, c.length);
        }
        at += c.length;
    }
    return out;
}

// The byte where the character cluster that starts at `at` ends: the character and the combining
// marks that follow it, which stay with it when a word is cut.
std::size_t cluster_end(std::string_view text, std::size_t at) {
    at += text_utils::decode_utf8(text, at).length;
    while (at < text.size()) {
        const text_utils::Utf8Char c = text_utils::decode_utf8(text, at);
        if (!text_utils::is_grapheme_extend(c.code_point)) break;
        at += c.length;
    }
    return at;
}

struct IcuLineBreaker {
    UBreakIterator* iter = nullptr;
    UText* text = nullptr;

    IcuLineBreaker() {
        UErrorCode status = U_ZERO_ERROR;
        iter = ubrk_open(UBRK_LINE, "en", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            throw Error(std::string("cannot open the line breaker: ") + u_errorName(status));
        }
    }
    IcuLineBreaker(const IcuLineBreaker&) = delete;
    IcuLineBreaker& operator=(const IcuLineBreaker&) = delete;
    ~IcuLineBreaker() {
        ubrk_close(iter);
        if (text != nullptr) {
            utext_close(text);
        }
    }

    // Break opportunities of UTF-8 text as byte offsets (0 and the end included), each with
    // whether the line must end there.
    std::vector<std::pair<std::size_t, bool>> breaks(const std::string& utf8) {
        UErrorCode status = U_ZERO_ERROR;
        text = utext_openUTF8(text, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        ubrk_setUText(iter, text, &status);
        std::vector<std::pair<std::size_t, bool>> out;
        if (U_FAILURE(status)) {
            out.emplace_back(0, false);
            out.emplace_back(utf8.size(), false);
            return out;
        }
        out.emplace_back(0, false);
        for (int32_t b = ubrk_next(iter); b != UBRK_DONE; b = ubrk_next(iter)) {
            bool hard = ubrk_getRuleStatus(iter) >= UBRK_LINE_HARD;
            out.emplace_back(static_cast<std::size_t>(b), hard);
        }
        return out;
    }
};

// Lays a paragraph out into lines of at most `width` points.
class LineBuilder {
public:
    LineBuilder(ScaledFonts& fonts, IcuLineBreaker& breaker, const Style& style, double width)
        : fonts_(fonts), breaker_(breaker), style_(style), width_(width) {}

    std::vector<Line> build(const Paragraph& p) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= p.parts.size(); ++i) {
            if (i == p.parts.size() || p.parts[i].line_break) {
                segment(p, start, i);
                finish_line(true);
                start = i + 1;
            }
        }
        return std::move(lines_);
    }

private:
    struct Piece {
        std::vector<Run> runs;
        double width = 0;    // with its trailing white space
        double trimmed = 0;  // without it
    };

    double size_of(const TextPart& part) const { return part.size > 0 ? part.size : style_.size; }

    // One stretch of parts between hard breaks.
    void segment(const Paragraph& p, std::size_t from, std::size_t to) {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> owner;  // (byte offset where a part starts, part)
        for (std::size_t i = from; i < to; ++i) {
            if (p.parts[i].text.empty()) {
                continue;
            }
            std::string drawable = drawable_text(p.parts[i].text);
            if (drawable.empty()) {
                continue;
            }
            owner.emplace_back(text.size(), i);
            text += drawable;
        }
        if (owner.empty()) {
            // An empty stretch still takes a line (a hard break at the end of a paragraph, say).
            if (from < to) {
                note_size(size_of(p.parts[from]), false, false);
            }
            return;
        }
        auto breaks = breaker_.breaks(text);
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
            std::size_t a = breaks[k].first;
            std::size_t b = breaks[k + 1].first;
            if (a >= b) {
                continue;
            }
            Piece piece = make_piece(p, text, owner, a, b);
            place(piece);
            if (breaks[k + 1].second && b < text.size()) {
                finish_line(true);
            }
        }
    }

    Piece make_piece(const Paragraph& p, const std::string& text,
                     const std::vector<std::pair<std::size_t, std::size_t>>& owner, std::size_t a, std::size_t b) {
        Piece piece;
        // The part that holds byte `a`, found by halving: walking from the first part would make
        // a paragraph of many parts cost the square of its length.
        auto first =
            std::upper_bound(owner.begin(), owner.end(), a, [](std::size_t at, const auto& o) { return at < o.first; });
        for (std::size_t o = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first - owner.begin() - 1));
             o < owner.size() && owner[o].first < b; ++o) {
            std::size_t part_start = owner[o].first;
            std::size_t part_end = o + 1 < owner.size() ? owner[o + 1].first : text.size();
            std::size_t s = std::max(a, part_start);
            std::size_t e = std::min(b, part_end);
            if (s >= e) {
                continue;
            }
            const TextPart& part = p.parts[owner[o].second];
            Run run;
            run.font = fonts_.get(part.bold, part.italic, size_of(part));
            run.text = text.substr(s, e - s);
            run.width = advance(run.font, run.text);
            piece.runs.push_back(std::move(run));
        }
        piece.width = 0;
        for (const auto& r : piece.runs) {
            piece.width += r.width;
        }
        piece.trimmed = piece.width;
        if (!piece.runs.empty()) {
            const Run& last = piece.runs.back();
            std::size_t keep = trimmed_length(last.text);
            if (keep < last.text.size()) {
                piece.trimmed = piece.width - last.width + advance(last.font, last.text.substr(0, keep));
            }
        }
        return piece;
    }

    void place(Piece& piece) {
        if (!current_.runs.empty() && pen_ + piece.trimmed > width_ + kFitSlack) {
            finish_line(false);
        }
        if (current_.runs.empty() && piece.trimmed > width_ + kFitSlack) {
            place_cut(piece);
            return;
        }
        append(piece);
    }

    // A piece wider than a whole line: cut it between character clusters. Each cluster is measured
    // once (the faces are set without kerning, so a chunk's width is the sum of its clusters'), which
    // keeps a long word, or one character with a great many marks, linear in its length.
    void place_cut(const Piece& piece) {
        for (const Run& run : piece.runs) {
            const std::string_view text = run.text;
            std::size_t chunk = 0;  // where the chunk on the current line starts
            double chunk_width = 0;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = cluster_end(text, at);
                const double w = advance(run.font, std::string(text.substr(at, end - at)));
                if (at > chunk && pen_ + chunk_width + w > width_ + kFitSlack) {
                    Piece part;
                    part.runs.push_back({run.font, std::string(text.substr(chunk, at - chunk)), chunk_width});
                    part.width = part.trimmed = chunk_width;
                    append(part);
                    finish_line(false);
                    chunk = at;
                    chunk_width = 0;
                }
                chunk_width += w;
                at = end;
            }
            if (chunk < text.size()) {
                std::string rest(text.substr(chunk));
                Piece part;
                std::size_t keep = trimmed_length(rest);
                part.width = chunk_width;
                part.trimmed = keep < rest.size() ? advance(run.font, rest.substr(0, keep)) : chunk_width;
                part.runs.push_back({run.font, std::move(rest), chunk_width});
                append(part);
            }
        }
    }

    void append(const Piece& piece) {
        for (const Run& run : piece.runs) {
            cairo_font_extents_t fe;
            cairo_scaled_font_extents(run.font, &fe);
            note_extents(fe);
            if (!current_.runs.empty() && current_.runs.back().font == run.font) {
                current_.runs.back().text += run.text;
                current_.runs.back().width += run.width;
            } else {
                current_.runs.push_back(run);
            }
        }
        trimmed_end_ = pen_ + piece.trimmed;
        pen_ += piece.width;
        current_.width = trimmed_end_;
    }

    void note_extents(const cairo_font_extents_t& fe) {
        current_.height = std::max(current_.height, fe.height * style_.line_spacing);
        current_.ascent = std::max(current_.ascent, fe.ascent);
        current_.descent = std::max(current_.descent, fe.descent);
    }

    void note_size(double size, bool bold, bool italic) {
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(fonts_.get(bold, italic, size), &fe);
        note_extents(fe);
    }

    // Ends the current line; an empty one is kept only where a paragraph or hard break demands it.
    void finish_line(bool keep_empty) {
        if (current_.runs.empty() && !keep_empty) {
            return;
        }
        if (current_.height == 0) {
            note_size(style_.size, false, false);
        }
        // The white space at the line's end is neither drawn nor measured.
        if (!current_.runs.empty()) {
            Run& last = current_.runs.back();
            last.text.resize(trimmed_length(last.text));
        }
        lines_.push_back(std::move(current_));
        current_ = Line{};
        pen_ = 0;
        trimmed_end_ = 0;
    }

    ScaledFonts& fonts_;
    IcuLineBreaker& breaker_;
    const Style& style_;
    double width_;
    std::vector<Line> lines_;
    Line current_;
    double pen_ = 0;
    double trimmed_end_ = 0;
};

cairo_status_t stream_sink(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The layout state of one render: the surface, the current page's content area and the cursor.
struct Renderer {
    const DocumentSetup& setup;
    ScaledFonts fonts;
    IcuLineBreaker breaker;
    std::vector<std::uint8_t> out;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool page_open = false;
    // The content area of the current page, in points.
    double left = 0;
    double top = 0;
    double width = 0;
    double bottom = 0;
    double cursor = 0;
    double body_line = 0;

    Renderer(const FontFamily& family, const DocumentSetup& s) : setup(s), fonts(family.impl()) {
        surface = cairo_pdf_surface_create_for_stream(stream_sink, &out, pt(s.paper_width), pt(s.paper_height));
        cr = cairo_create(surface);
        check("cannot start the PDF document");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, drawable_text(s.title).c_str());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(fonts.get(false, false, s.style.size), &fe);
        body_line = fe.height * s.style.line_spacing;
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    void check(const std::string& what) {
        cairo_status_t st = cairo_surface_status(surface);
        if (st == CAIRO_STATUS_SUCCESS && cr != nullptr) {
            st = cairo_status(cr);
        }
        if (st != CAIRO_STATUS_SUCCESS) {
            throw Error(what + ": " + cairo_status_to_string(st));
        }
    }

    void start_page() {
        if (page_open) {
            cairo_show_page(cr);
        }
        page_open = true;
        Area full{0, 0, setup.paper_width, setup.paper_height};
        Area content = full;
        if (setup.decorator) {
            PageCanvas canvas(*this);
            content = setup.decorator(canvas, full, setup.style);
        }
        left = pt(content.x);
        top = pt(content.y);
        width = pt(content.width);
        bottom = pt(content.y + content.height);
        cursor = top;
    }

    std::vector<Line> lines_of(const Paragraph& p, const Style& style, double line_width) {
        LineBuilder builder(fonts, breaker, style, line_width);
        return builder.build(p);
    }

    void draw_line(const Line& line, double x, double line_width, double y, Align align) {
        double start = x;
        if (align == Align::Center) {
            start = x + (line_width - line.width) / 2;
        } else if (align == Align::Right) {
            start = x + line_width - line.width;
        }
        double baseline = y + (line.height - (line.ascent + line.descent)) / 2 + line.ascent;
        double pen = start;
        for (const Run& run : line.runs) {
            if (!run.text.empty()) {
                cairo_set_scaled_font(cr, run.font);
                cairo_move_to(cr, pen, baseline);
                cairo_show_text(cr, run.text.c_str());
            }
            pen += run.width;
        }
    }

    // Room for a line of `height` on this page, turning the page when there is none.
    void make_room(double height) {
        if (cursor + height <= bottom + kFitSlack) {
            return;
        }
        if (cursor > top) {
            start_page();
            if (cursor + height <= bottom + kFitSlack) {
                return;
            }
        }
        throw Error("an element does not fit on an empty page: a line " + format_mm(height) +
                    " mm tall, a content area " + format_mm(bottom - top) + " mm tall");
    }

    static std::string format_mm(double points) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", mm(points));
        return buf;
    }

    void paragraph(const Paragraph& p, double indent, const std::string& mark) {
        double x = left + indent;
        double line_width = std::max(0.0, width - indent);
        auto lines = lines_of(p, setup.style, line_width);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            make_room(lines[i].height);
            draw_line(lines[i], x, line_width, cursor, p.align);
            if (i == 0 && !mark.empty()) {
                draw_mark(mark, x, lines[i]);
            }
            cursor += lines[i].height;
        }
    }

    void draw_mark(const std::string& mark, double text_x, const Line& line) {
        cairo_scaled_font_t* font = fonts.get(false, false, setup.style.size);
        double w = advance(font, mark);
        double baseline = cursor + (line.height - (line.ascent + line.descent)) / 2 + line.ascent;
        cairo_set_scaled_font(cr, font);
        cairo_move_to(cr, text_x - pt(kMarkGapMm) - w, baseline);
        cairo_show_text(cr, mark.c_str());
    }

    void element(const Element& e) {
        if (const auto* gap = std::get_if<Gap>(&e)) {
            double h = std::max(0.0, gap->lines * body_line);
            cursor += std::min(h, std::max(0.0, bottom - cursor));
        } else if (const auto* p = std::get_if<Paragraph>(&e)) {
            paragraph(*p, 0, {});
        } else if (const auto* list = std::get_if<List>(&e)) {
            for (std::size_t i = 0; i < list->items.size(); ++i) {
                std::string mark = list->numbered ? std::to_string(i + 1) + "." : "\u2013";
                paragraph(list->items[i], pt(kListIndentMm), mark);
            }
        } else {
            start_page();
        }
    }

    std::vector<std::uint8_t> run(const std::vector<Element>& elements) {
        start_page();
        for (const auto& e : elements) {
            element(e);
        }
        cairo_show_page(cr);
        check("cannot write the PDF document");
        cairo_destroy(cr);
        cr = nullptr;
        cairo_surface_finish(surface);
        check("cannot write the PDF document");
        return std::move(out);
    }
};

void PageCanvas::draw_paragraph(const Paragraph& paragraph, const Area& area, const Style& style) {
    Renderer& r = *renderer_;
    double x = pt(area.x);
    double y = pt(area.y);
    double w = pt(area.width);
    auto lines = r.lines_of(paragraph, style, w);
    double total = 0;
    for (const auto& line : lines) {
        total += line.height;
    }
    if (total > pt(area.height) + kFitSlack) {
        throw Error("a paragraph " + Renderer::format_mm(total) + " mm tall does not fit in an area " +
                    Renderer::format_mm(pt(area.height)) + " mm tall");
    }
    for (const auto& line : lines) {
        r.draw_line(line, x, w, y, paragraph.align);
        y += line.height;
    }
}

std::vector<std::uint8_t> render(const FontFamily& family, const DocumentSetup& setup,
                                 const std::vector<Element>& elements) {
    Renderer renderer(family, setup);
    return renderer.run(elements);
}

}  // namespace tlw::pdf
