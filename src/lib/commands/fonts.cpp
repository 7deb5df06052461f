// Font commands: the family names the font pickers offer.
#include "format/fonts.hpp"
#include "base/errors.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply list_system_fonts(const States& s, const args::ListSystemFonts&) {
    if (!s.format->engine) {
        throw Error(format::compile_failure_text("the typesetting engine is not set up"));
    }
    return json(format::list_system_fonts(s.format->fonts, *s.format->engine));
}

}  // namespace

void register_fonts_commands(CommandRegistry& r) { r.add("list_system_fonts", list_system_fonts); }

}  // namespace tlw
