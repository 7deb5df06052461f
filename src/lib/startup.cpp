#include "lib/startup.hpp"

#include <system_error>

namespace tlw {

void run_headless_setup(OwnedStates& states) {
    // A directory that cannot be made shows up in the step that first needs it.
    std::error_code ec;
    std::filesystem::create_directories(states.handle.data_dir, ec);
}

}  // namespace tlw
