// Registers every built command with the dispatcher; one line per command area.
#include "lib/dispatcher.hpp"

namespace tlw {

void register_all_commands(CommandRegistry& registry) {
    (void)registry;
}

}  // namespace tlw
