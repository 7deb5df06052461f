#pragma once
// The storage layer's log records ("[migration] ...", "[backup] ..."): they go to the process's log
// facility; tests may install a sink of their own to keep them. The sink is called from the backup
// thread as well, so it must be safe to call from any thread.
#include <string_view>

namespace tlw::db {

enum class LogLevel { Info, Warn };

/// Receives every record of this module: level, target (module path) and message.
using LogSink = void (*)(LogLevel level, std::string_view target, std::string_view message);

/// Installs the sink (null restores the log facility).
void set_log_sink(LogSink sink);

/// Hands one record to the sink.
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace tlw::db
