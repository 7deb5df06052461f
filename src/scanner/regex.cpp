#include "scanner/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unicode/uchar.h>

#include "base/errors.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::scanner {
namespace {

struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

// The JIT's own stack: it starts small and may grow this far, which the longest tag expansions
// never need; a pattern that does fails with the engine's message.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

std::string engine_message(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Turns ascending byte offsets of one text into character offsets, counting each byte once.
class CharCounter {
public:
    explicit CharCounter(std::string_view text) : text_(text) {}

    std::size_t at(std::size_t byte) {
        for (; byte_ < byte; ++byte_) {
            if (!is_continuation(static_cast<unsigned char>(text_[byte_]))) ++chars_;
        }
        return chars_;
    }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t chars_ = 0;
};

// The callout behind kWordBoundary: 0 lets the match go on, 1 fails it at this place. Callouts an
// author writes with other numbers pass.
int boundary_callout(pcre2_callout_block* block, void*) {
    if (block->callout_number != 255) return 0;
    const std::string_view text(reinterpret_cast<const char*>(block->subject), block->subject_length);
    const std::size_t at = block->current_position;
    bool before = false;
    if (at > 0) {
        std::size_t lead = at - 1;
        while (lead > 0 && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
        before = is_search_word_char(text_utils::decode_utf8(text, lead).code_point);
    }
    const bool after = at < text.size() && is_search_word_char(text_utils::decode_utf8(text, at).code_point);
    return before != after ? 0 : 1;
}

}  // namespace

bool is_search_word_char(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(cp) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 || c == 0x200C || c == 0x200D;
}

struct Regex::Engine {
    std::unique_ptr<pcre2_code, CodeFree> code;
    std::unique_ptr<pcre2_match_context, MatchContextFree> context;
    std::unique_ptr<pcre2_jit_stack, JitStackFree> jit_stack;
    std::unique_ptr<pcre2_match_data, MatchDataFree> data;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    SearchClock clock;

    // The match starting the search at byte `from`, or none; the text was checked as UTF-8 before.
    std::optional<std::pair<std::size_t, std::size_t>> match_at(std::string_view text, std::size_t from) {
        if (deadline && clock() >= *deadline) throw Error(std::string(kTooLongText));
        const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                                   PCRE2_NO_UTF_CHECK, data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
        if (rc < 0) throw Error(engine_message(rc));
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        return std::pair{static_cast<std::size_t>(ovector[0]), static_cast<std::size_t>(ovector[1])};
    }
};

Regex::Regex(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

Regex Regex::compile(std::string_view pattern, bool caseless) {
    std::unique_ptr<pcre2_compile_context, CompileContextFree> cc(pcre2_compile_context_create(nullptr));
    if (!cc) throw Error("out of memory");
    pcre2_set_newline(cc.get(), PCRE2_NEWLINE_LF);

    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
    if (caseless) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto engine = std::make_unique<Engine>();
    engine->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &offset, cc.get()));
    if (!engine->code) throw Error(engine_message(error));

    engine->context.reset(pcre2_match_context_create(nullptr));
    engine->data.reset(pcre2_match_data_create_from_pattern(engine->code.get(), nullptr));
    if (!engine->context || !engine->data) throw Error("out of memory");
    pcre2_set_match_limit(engine->context.get(), kMatchLimit);
    pcre2_set_depth_limit(engine->context.get(), kDepthLimit);
    pcre2_set_callout(engine->context.get(), boundary_callout, nullptr);
    // Without the JIT (a platform that lacks it) the interpreter serves, only slower.
    if (pcre2_jit_compile(engine->code.get(), PCRE2_JIT_COMPLETE) == 0) {
        engine->jit_stack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
        if (engine->jit_stack) pcre2_jit_stack_assign(engine->context.get(), nullptr, engine->jit_stack.get());
    }
    return Regex(std::move(engine));
}

void Regex::set_deadline(std::chrono::steady_clock::time_point deadline, SearchClock clock) {
    engine_->deadline = deadline;
    engine_->clock = std::move(clock);
}

std::vector<CharSpan> Regex::find_all(std::string_view text) {
    std::vector<CharSpan> out;
    for_each_match(text, [&](const CharSpan& m) { out.push_back(m); });
    return out;
}

void Regex::for_each_match(std::string_view text, const std::function<void(const CharSpan&)>& found) {
    // Checked once here: each match call then skips the check, which would otherwise read the
    // whole text again for every match.
    if (!text_utils::is_valid_utf8(text)) throw Error("the text is not valid UTF-8");
    CharCounter counter(text);
    std::size_t from = 0;
    std::optional<std::size_t> previous_end;
    while (from <= text.size()) {
        const auto m = engine_->match_at(text, from);
        if (!m) break;
        const auto [start, end] = *m;
        if (start == end) {
            from = end < text.size() ? end + text_utils::utf8_sequence_length(static_cast<unsigned char>(text[end]))
                                     : end + 1;
            if (previous_end == end) continue;
        } else {
            from = end;
        }
        previous_end = end;
        const std::size_t s = counter.at(start);
        found({s, counter.at(end)});
    }
}

std::optional<CharSpan> Regex::find_first(std::string_view text) {
    if (!text_utils::is_valid_utf8(text)) throw Error("the text is not valid UTF-8");
    const auto m = engine_->match_at(text, 0);
    if (!m) return std::nullopt;
    CharCounter counter(text);
    const std::size_t s = counter.at(m->first);
    return CharSpan{s, counter.at(m->second)};
}

std::string escape_regex(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        // A backslash before any ASCII character other than a letter or digit takes away its
        // meaning; letters, digits and every non-ASCII byte stand for themselves already.
        const auto b = static_cast<unsigned char>(c);
        const bool plain = b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (!plain && b >= 0x20 && b != 0x7F) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace tlw::scanner
