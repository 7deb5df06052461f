/*
 * Both ends of the span are clamped first, then each side is cut on its own by a scan that stays
 * within its reach.
 */
#include "scanner/window.hpp"

#include <algorithm>

#include "text_utils/unicode.hpp"

namespace tlw::scanner {

Window cut_window(std::u32string_view chars, std::size_t start, std::size_t end, WindowReach reach) {
    const std::size_t n = chars.size();
    end = std::min(end, n);
    start = std::min(start, end);
    // Keeping the bound at or past the span's end means the subtraction below cannot wrap: with
    // 100 characters, end 40 and a bound of 30, it becomes 40 and nothing follows the span.
    const std::size_t bound = std::max(std::min(reach.bound, n), end);

    Window w;
    if (start > reach.before) {
        const std::size_t from = start - reach.before;
        w.begin = from;
        for (std::size_t i = from; i < start; ++i) {
            if (text_utils::is_white_space(chars[i])) {
                w.begin = i + 1;
                break;
            }
        }
    }
    if (reach.after >= bound - end) {
        w.end = bound;
    } else {
        const std::size_t to = end + reach.after;
        w.end = to;
        for (std::size_t i = to; i > end; --i) {
            if (text_utils::is_white_space(chars[i - 1])) {
                w.end = i - 1;
                break;
            }
        }
    }
    return w;
}

}  // namespace tlw::scanner
