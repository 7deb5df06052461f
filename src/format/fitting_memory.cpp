/*
 * Builds the text keys under which widow fitting's results are kept, and holds those results in a
 * short list ordered by last use. The text before the first chapter selects a book, and a
 * chapter's own renumbered markup selects its entry within that book. A lookup moves the book to
 * the front and returns a reference into the list, which later insertions then fill. Nothing here
 * locks, so calls sharing one memory must not overlap.
 */
#include "format/fitting_memory.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tlw::format {
namespace {

constexpr std::size_t kBooksKept = 4;
constexpr std::size_t kBookBytes = 16u << 20;

// `segment` with each paragraph label's number made relative to `first`. Text never holds the
// label's opening bracket unescaped, so every match is a label the generator wrote.
std::string relative_paragraph_labels(std::string_view segment, std::uint64_t first) {
    constexpr std::string_view kLabel = "<tlw-par-";
    std::string out;
    out.reserve(segment.size());
    std::size_t at = 0;
    // With `first` 12, "<tlw-par-15>" becomes "<tlw-par-3>", so paragraphs added in an earlier
    // chapter leave this key unchanged. Digits that overflow, or a number below `first`, are
    // copied as they stand.
    for (std::size_t found; (found = segment.find(kLabel, at)) != std::string_view::npos;) {
        const std::size_t digits = found + kLabel.size();
        out.append(segment.substr(at, digits - at));
        std::uint64_t number = 0;
        const auto parsed = std::from_chars(segment.data() + digits, segment.data() + segment.size(), number);
        at = static_cast<std::size_t>(parsed.ptr - segment.data());
        if (parsed.ec == std::errc() && number >= first)
            out += std::to_string(number - first);
        else
            out.append(segment.substr(digits, at - digits));
    }
    out.append(segment.substr(at));
    return out;
}

}  // namespace

std::string fitting_context(const GeneratedMarkup& markup, std::uint64_t widow_max_lines) {
    // Without chapters the whole markup becomes the context.
    const std::size_t end = markup.chapters.empty() ? markup.markup.size() : markup.chapters.front().markup_start;
    return "widow lines " + std::to_string(widow_max_lines) + "\n" + markup.markup.substr(0, end);
}

std::vector<std::string> chapter_fitting_keys(const GeneratedMarkup& markup) {
    std::vector<std::string> keys;
    const std::string_view text = markup.markup;
    // Key i belongs to chapter i; the shorter list sets how many keys there are.
    for (std::size_t i = 0; i < markup.chapters.size() && i < markup.parts.size(); ++i) {
        const std::size_t start = markup.chapters[i].markup_start;
        // The maximum keeps `end - start` from wrapping round when a part ends before its chapter
        // starts; the key is then empty.
        const std::size_t end = std::max(start, markup.parts[i].second);
        keys.push_back(relative_paragraph_labels(text.substr(start, end - start), markup.chapters[i].first));
    }
    return keys;
}

SettledBook& settled_book(FittingMemory& memory, const std::string& context) {
    auto found = std::find_if(memory.books.begin(), memory.books.end(),
                              [&](const SettledBook& book) { return book.context == context; });
    if (found != memory.books.end()) {
        // The book is moved out before the erase destroys its slot, so a reference from an earlier
        // call must not be used after this one.
        SettledBook book = std::move(*found);
        memory.books.erase(found);
        memory.books.push_front(std::move(book));
    } else {
        memory.books.push_front(SettledBook{.context = context, .chapters = {}, .bytes = 0});
        if (memory.books.size() > kBooksKept) memory.books.pop_back();
    }
    return memory.books.front();
}

void remember_chapter(SettledBook& book, const std::string& key, const SettledChapter& chapter) {
    auto found = book.chapters.find(key);
    if (found != book.chapters.end()) {
        // The key's size is already in `bytes`, so only the value changes.
        found->second = chapter;
        return;
    }
    // Only key bytes are counted, not tracking or baselines. A single key above the limit is still
    // stored, alone in the emptied book.
    if (book.bytes + key.size() > kBookBytes) {
        book.chapters.clear();
        book.bytes = 0;
    }
    book.chapters.emplace(key, chapter);
    book.bytes += key.size();
}

}  // namespace tlw::format
