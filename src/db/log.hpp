#pragma once
// The storage layer's log records ("[migration] ...", "[backup] ..."). They go to the process's log
// facility once it has installed itself as the sink; until then they go to standard error. The sink
// may be called from the backup thread, so it must be safe to call from any thread.
#include <string_view>

namespace tlw::db {

enum class LogLevel { Info, Warn };

/// Receives every record of this module: level, target (module path) and message.
using LogSink = void (*)(LogLevel level, std::string_view target, std::string_view message);

/// Installs the sink (null restores standard error).
void set_log_sink(LogSink sink);

/// Hands one record to the sink.
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace tlw::db
