// Registers every built command with the dispatcher; one line per command area.
#include "lib/dispatcher.hpp"

namespace tlw {

void register_project_commands(CommandRegistry& r);
void register_settings_commands(CommandRegistry& r);

void register_all_commands(CommandRegistry& registry) {
    (void)registry;
    register_project_commands(registry);
    register_settings_commands(registry);
}

}  // namespace tlw
