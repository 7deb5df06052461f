/*
 * Passes each record through one atomic function pointer, so the sink can be swapped while another
 * thread logs; a call that has already loaded the old sink still uses it.
 */
#include "db/log.hpp"

#include <atomic>

#include "log/log.hpp"

namespace tlw::db {
namespace {

void facility_sink(LogLevel level, std::string_view target, std::string_view message) {
    tlw::log::write(level == LogLevel::Warn ? tlw::log::Level::Warn : tlw::log::Level::Info, target, message);
}

std::atomic<LogSink> g_sink{facility_sink};

}  // namespace

void set_log_sink(LogSink sink) { g_sink.store(sink ? sink : facility_sink); }

void log(LogLevel level, std::string_view target, std::string_view message) { g_sink.load()(level, target, message); }

}  // namespace tlw::db
