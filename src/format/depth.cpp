#include "format/depth.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "format/state.hpp"

namespace tlw::format {
namespace {

constexpr std::string_view kChapterPrefix = "tlw-ch-";
constexpr std::string_view kMatterPrefix = "tlw-fp-";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Lines `upper` and `lower` sit a whole number of pitches apart (within 2 %, up to 11).
bool on_grid(const Line& upper, const Line& lower, double pitch) {
    const double r = (lower.y - upper.y) / pitch;
    return r > 0.5 && r < 12 && std::abs(r - std::round(r)) < 0.02;
}

// The pitch most often met between consecutive lines, in twentieths of a point; 0 when none was.
double line_pitch(const std::vector<std::vector<Line>>& pages) {
    // Distances lie between 0.5 and 100 pt, so their keys fit a small table; on a tie the smaller
    // key wins.
    std::vector<std::uint64_t> counts(2001);
    for (const auto& lines : pages) {
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const double d = lines[k].y - lines[k - 1].y;
            if (d > 0.5 && d < 100) ++counts[static_cast<std::size_t>(std::llround(d * 20))];
        }
    }
    std::size_t best = 0;
    std::uint64_t best_count = 0;
    for (std::size_t key = 0; key < counts.size(); ++key) {
        if (counts[key] > best_count) {
            best = key;
            best_count = counts[key];
        }
    }
    return static_cast<double>(best) / 20;
}

// Running heads at the top and folios at the bottom sit off the grid of the text: at most two
// lines go from each end, and a page of one or two lines is left as it is.
void trim_off_grid(std::vector<Line>& lines, double pitch) {
    for (int removed = 0; removed < 2 && lines.size() >= 3 && !on_grid(lines[0], lines[1], pitch); ++removed) {
        lines.erase(lines.begin());
    }
    for (int removed = 0; removed < 2 && lines.size() >= 3 && !on_grid(lines[lines.size() - 2], lines.back(), pitch);
         ++removed) {
        lines.pop_back();
    }
}

// --- The page SVG -------------------------------------------------------------------------------

// The value of attribute `name` inside tag text `tag`, or empty.
std::string_view attribute(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t');
        const std::size_t eq = at + name.size();
        if (starts && eq + 1 < tag.size() && tag[eq] == '=' && (tag[eq + 1] == '"' || tag[eq + 1] == '\'')) {
            const char quote = tag[eq + 1];
            const std::size_t end = tag.find(quote, eq + 2);
            if (end == std::string_view::npos) return {};
            return tag.substr(eq + 2, end - eq - 2);
        }
        at = eq;
    }
    return {};
}

// The numbers inside the parentheses after `fn` in a transform, e.g. translate(1, 2) → {1, 2}.
std::vector<double> transform_args(std::string_view transform, std::string_view fn) {
    std::vector<double> out;
    const std::size_t at = transform.find(fn);
    if (at == std::string_view::npos) return out;
    const std::size_t open = transform.find('(', at);
    const std::size_t close = transform.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return out;
    std::string args(transform.substr(open + 1, close - open - 1));
    std::replace(args.begin(), args.end(), ',', ' ');
    const char* p = args.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out;
}

// The translation a group's transform adds: translate(x, y), or e and f of a matrix.
std::pair<double, double> translation(std::string_view transform) {
    if (auto t = transform_args(transform, "translate("); !t.empty()) return {t[0], t.size() > 1 ? t[1] : 0.0};
    if (auto m = transform_args(transform, "matrix("); m.size() == 6) return {m[4], m[5]};
    return {0, 0};
}

// The scale of a text group's transform, scale(s, -s) → s.
double scale_of(std::string_view transform) {
    auto s = transform_args(transform, "scale(");
    return s.empty() ? 1.0 : s[0];
}

void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML character content with its entities decoded.
std::string decode_entities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            append_utf8(out, std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10));
        } else {
            out.append(s.substr(i, semi - i + 1));
            continue;
        }
        i = semi;
    }
    return out;
}

}  // namespace

void collect_text_runs(std::string_view svg, std::vector<TextRun>& runs) {
    // Stack of the summed translation at each open group.
    std::vector<std::pair<double, double>> stack{{0.0, 0.0}};
    std::size_t pos = 0;
    while ((pos = svg.find('<', pos)) != std::string_view::npos) {
        if (svg.compare(pos, 4, "</g>") == 0) {
            if (stack.size() > 1) stack.pop_back();
            pos += 4;
            continue;
        }
        const std::size_t tag_end = svg.find('>', pos);
        if (tag_end == std::string_view::npos) break;
        const std::string_view tag = svg.substr(pos, tag_end - pos + 1);
        if (tag.size() < 3 || tag[1] != 'g' || (tag[2] != ' ' && tag[2] != '>' && tag[2] != '/')) {
            pos = tag_end + 1;
            continue;
        }
        const bool self_closing = tag[tag.size() - 2] == '/';
        const std::string_view transform = attribute(tag, "transform");
        const auto [dx, dy] = translation(transform);
        const std::pair<double, double> here{stack.back().first + dx, stack.back().second + dy};
        if (attribute(tag, "class") == "typst-text") {
            // One text item: its baseline is where the groups around it put it; the selectable
            // text box holds its text and, in the inner glyph scale (16 units to the font size),
            // its advance width.
            const double s = scale_of(transform);
            const std::size_t div = svg.find("class=\"tsel\"", tag_end);
            const std::size_t fo = svg.rfind("<foreignObject", div);
            TextRun run;
            run.x = here.first;
            run.y = here.second;
            run.x_end = run.x;
            if (div != std::string_view::npos && fo != std::string_view::npos && fo > tag_end) {
                const std::string_view fo_tag = svg.substr(fo, svg.find('>', fo) - fo + 1);
                run.x_end = run.x + std::strtod(std::string(attribute(fo_tag, "width")).c_str(), nullptr) * 16 * s;
                const std::size_t text_start = svg.find('>', div) + 1;
                const std::size_t text_end = svg.find("</h5:div>", text_start);
                run.text = decode_entities(svg.substr(text_start, text_end - text_start));
            }
            runs.push_back(std::move(run));
        }
        if (!self_closing) stack.push_back(here);
        pos = tag_end + 1;
    }
}

std::vector<Line> runs_to_lines(const std::vector<TextRun>& runs) {
    // The order is found on small keys rather than on the runs with their texts. `<` on a NaN is
    // false both ways, so such runs compare equal and keep their order.
    struct Key {
        double y;
        double x;
        std::size_t index;
    };
    std::vector<Key> order;
    order.reserve(runs.size());
    bool has_nan = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        order.push_back({runs[i].y, runs[i].x, i});
        has_nan = has_nan || std::isnan(runs[i].y) || std::isnan(runs[i].x);
    }
    const auto before = [](const Key& a, const Key& b) {
        if (a.y < b.y) return true;
        if (b.y < a.y) return false;
        return a.x < b.x;
    };
    // Pages come mostly in reading order already. Without NaNs the order is a strict weak one, so a
    // sequence in order is left as it is by the sort, which can then be skipped.
    if (has_nan || !std::is_sorted(order.begin(), order.end(), before)) {
        std::stable_sort(order.begin(), order.end(), before);
    }
    // A run joins the line before when its baseline is within 0.01 pt of the line's first run; each
    // line's text is sized once before its runs' texts are joined.
    std::vector<Line> lines;
    for (std::size_t first = 0; first < order.size();) {
        const TextRun& head = runs[order[first].index];
        Line line{{}, head.y, head.x, head.x_end};
        std::size_t end = first + 1;
        std::size_t size = head.text.size();
        for (; end < order.size() && std::abs(runs[order[end].index].y - line.y) < 0.01; ++end) {
            size += runs[order[end].index].text.size();
        }
        line.text.reserve(size);
        for (std::size_t k = first; k < end; ++k) {
            const TextRun& run = runs[order[k].index];
            line.x_min = std::min(line.x_min, run.x);
            line.x_max = std::max(line.x_max, run.x_end);
            line.text += run.text;
        }
        lines.push_back(std::move(line));
        first = end;
    }
    return lines;
}

std::vector<std::uint64_t> chapter_starts(const SectionPages& sections) {
    std::set<std::uint64_t> starts;
    for (const auto& [label, page] : sections) {
        if (label.size() >= kChapterPrefix.size() && starts_with(label, kChapterPrefix)) starts.insert(page);
    }
    return {starts.begin(), starts.end()};
}

DepthReport analyze_depth(std::uint64_t page_count, const SectionPages& sections, bool fix_widows,
                          std::uint64_t widow_max_lines, const PageLinesFn& page_lines, LineSource source) {
    const std::vector<std::uint64_t> starts = chapter_starts(sections);
    if (starts.empty()) return {};
    const std::set<std::uint64_t> start_set(starts.begin(), starts.end());

    const std::uint64_t first = starts.front();
    std::uint64_t end = page_count;
    for (const auto& [label, page] : sections) {
        if (starts_with(label, kMatterPrefix) && page > first) end = std::min(end, page);
    }

    std::vector<std::vector<Line>> body;
    for (std::uint64_t i = first; i < end; ++i) body.push_back(page_lines(i));

    const double pitch = line_pitch(body);
    if (pitch <= 0) return {};
    if (source == LineSource::RenderedPage) {
        for (auto& lines : body) trim_off_grid(lines, pitch);
    }

    DepthReport report;
    report.fix_widows = fix_widows;
    report.widow_max_lines = widow_max_lines;
    for (std::size_t j = 0; j < body.size(); ++j) {
        if (body[j].empty()) continue;
        const std::uint64_t i = first + j;
        const bool ends = i + 1 >= end || start_set.count(i + 1) ||
                          (j + 1 < body.size() && body[j + 1].empty() && start_set.count(i + 2));
        if (ends && body[j].size() <= widow_max_lines) report.pages.push_back({i + 1, body[j].size()});
    }
    report.widows = report.pages.size();
    return report;
}

std::vector<std::vector<Line>> counted_lines_by_page(const CompiledDocument& doc) {
    std::vector<std::vector<TextRun>> runs(doc.page_count);
    for (const CountedLine& line : doc.counted_lines) {
        if (line.page < runs.size()) runs[line.page].push_back(TextRun{{}, line.y, 0, 0});
    }
    std::vector<std::vector<Line>> pages;
    pages.reserve(runs.size());
    for (const auto& page : runs) pages.push_back(runs_to_lines(page));
    return pages;
}

DepthReport analyze_depth(const CompiledDocument& doc, const SectionPages& sections, bool fix_widows,
                          std::uint64_t widow_max_lines) {
    if (!doc.rendered) {
        std::vector<std::vector<Line>> pages = counted_lines_by_page(doc);
        return analyze_depth(
            doc.page_count, sections, fix_widows, widow_max_lines,
            [&](std::uint64_t i) { return i < pages.size() ? std::move(pages[i]) : std::vector<Line>{}; },
            LineSource::CountedBody);
    }
    return analyze_depth(doc.page_count, sections, fix_widows, widow_max_lines, [&](std::uint64_t i) {
        std::vector<TextRun> runs;
        if (i < doc.pages.size()) collect_text_runs(doc.pages[i], runs);
        return runs_to_lines(runs);
    });
}

}  // namespace tlw::format
