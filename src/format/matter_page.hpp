#pragma once
// The markup of one front- or back-matter page. The page role decides how its content reads: a
// table of contents ("toc") holds a small JSON object of settings, an image page ("map") a JSON
// object naming a stored image, set on one page or across a spread, and every other role a rich
// text document in the page editor's ProseMirror JSON form, or plain text. The content may come
// from a shared project file, so nothing here trusts it: malformed JSON falls back as described,
// unknown node and mark types are passed over, nesting is walked only to a fixed depth, and every
// text and value is escaped or checked before it lands in the markup. Nothing here fails; an empty
// result means the page has nothing to show.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json_io.hpp"
#include "format/image_ingest.hpp"

namespace tlw::format {

/// One matter page as the pipeline hands it over from its row.
struct MatterPageInput {
    std::int64_t id = 0;
    std::string page_role;
    std::string content;  // its form depends on the page role
    std::string vertical_align;
};

/// The settings of a table of contents page.
struct TocSettings {
    std::string toc_title = "Contents";
    std::string leader_style = "dots";  // "dots", "dashes" or "none"
    std::string title_font;             // empty: the body font
    double item_spacing_em = 0.5;
    std::string vertical_align = "top";  // "center" centres the contents on the page
};

/// Nodes nested deeper than this below a page's document are left out.
inline constexpr int kMaxPmDepth = 1000;

/// The page's markup, set in the body font and size; the images it shows, taken from `stored`, go
/// into `images`.
std::string build_front_matter_page(const MatterPageInput& page, ImageFiles& images, std::string_view font_family,
                                    const ImageTable& stored, double font_size);

/// Adds to `ids` the id of every image the page may show (an image page's image, a rich text page's
/// image nodes), so that they can be read before the page is set.
void add_matter_page_image_ids(const MatterPageInput& page, std::set<std::int64_t>& ids);

/// Appends the markup of one ProseMirror block node (and of the blocks inside it).
void convert_pm_node(const json& node, std::string& out, ImageFiles& images, const ImageTable& stored);

/// The markup of a block's inline content (its `content` array; anything else gives nothing).
std::string collect_pm_inline(const json& content);

/// An editor width ("240px", "50%") as a Typst length text: pixels become points, "auto" for a
/// pixel width that is not a number, anything else unchanged.
std::string normalize_width(std::string_view width);

}  // namespace tlw::format
