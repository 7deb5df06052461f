#include "db/log.hpp"

#include <atomic>
#include <cstdio>
#include <string>

namespace tlw::db {
namespace {

void stderr_sink(LogLevel level, std::string_view target, std::string_view message) {
    std::string line = level == LogLevel::Warn ? "WARN " : "INFO ";
    line.append(target).append(": ").append(message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::atomic<LogSink> g_sink{stderr_sink};

}  // namespace

void set_log_sink(LogSink sink) {
    g_sink.store(sink ? sink : stderr_sink);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
    g_sink.load()(level, target, message);
}

}  // namespace tlw::db
