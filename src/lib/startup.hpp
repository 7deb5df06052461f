#pragma once
// startup — the setup step shared by the application and the headless runner: the log facility,
// the application-data directory, the word-palette store and the comparative libraries. It runs
// once, before any command; a failure panics with a message that names the step.
#include "lib/states.hpp"

namespace tlw {

/// Where the setup step's log records go besides the log file.
struct SetupOptions {
    bool log_to_stdout = true;  // the headless runner's standard output carries answers only
};

/// The setup step: installs the log facility, creates the application-data directory, opens the
/// palette store and both libraries into `states`. Panics with the failed step's message.
void run_setup(OwnedStates& states, const SetupOptions& options);

/// Runs the setup step without any window and without log output on standard output: what the
/// headless runner and the tests use.
void run_headless_setup(OwnedStates& states);

/// The log file: the log directory joined with the product name and ".log".
std::filesystem::path log_file_path(const AppHandle& handle);

}  // namespace tlw
