#pragma once
// The one error type that reaches the user: its text is shown as it stands, never reworded.
#include <stdexcept>

namespace tlw {

/// A failure the user sees; what() is the exact text answered to the page.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tlw
