// Font and engine commands: the family names the font pickers offer, and the engine started ahead
// of the first compile.
#include "format/fonts.hpp"
#include "base/errors.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The first listing asks the engine which families it knows; it waits for the engine on the engine's
// thread, behind any compile, rather than holding the commands queued behind it.
Reply list_system_fonts(const States& s, const args::ListSystemFonts&) {
    return Reply::on_engine([s] {
        if (!s.format->engine) {
            throw Error(format::compile_failure_text("the typesetting engine is not set up"));
        }
        return Reply(json(format::list_system_fonts(s.format->fonts, *s.format->engine)));
    });
}

// Starts the engine's process and gathers the system fonts now, when the formatting page opens, so
// that its first compile finds both ready. Answered once they are, on the engine's thread; a page
// need not wait for it, and a failure is left for the compile to report.
Reply start_typesetting_engine(const States& s, const args::StartTypesettingEngine&) {
    return Reply::on_engine([s] {
        if (s.format->engine) {
            format::get_or_init_fonts(s.format->fonts);
            s.format->engine->start();
        }
        return Reply(json(nullptr));
    });
}

}  // namespace

void register_fonts_commands(CommandRegistry& r) {
    r.add("list_system_fonts", list_system_fonts);
    r.add("start_typesetting_engine", start_typesetting_engine);
}

}  // namespace tlw
