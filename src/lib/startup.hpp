#pragma once
// startup — the setup step shared by the application and the headless runner: the log facility,
// the application-data directory, the word-palette store and the comparative libraries. A failure
// panics with a message that names the step.
#include "lib/states.hpp"

namespace tlw {

/// Runs the setup step without any window: what the headless runner and the tests use.
void run_headless_setup(OwnedStates& states);

}  // namespace tlw
