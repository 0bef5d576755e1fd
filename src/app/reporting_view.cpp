// The reporting the command line asks for, around the front-end's view.
#include "app/reporting_view.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/reporting.h"

namespace mendkit {

ReportingView::ReportingView(DialogView& window, bool unattended, const std::string& logPath)
    : window_(window), unattended_(unattended || window.windowless()) {
  if (logPath.empty()) return;
  // A nonzero code means the file did not open; log_ stays closed and the later writes to it are
  // skipped.
  if (const platform::ErrorCode error = log_.open(logPath)) {
    const std::string text = format_system_error("Unable to open the log file " + logPath, error);
    window_.debug_log(text);
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void ReportingView::debug_log(const std::string& record) {
  window_.debug_log(record);
  // Each record goes to the window's debugger log and, when the file is open, to it with a time
  // stamp.
  if (log_.is_open()) log_.append(log_file_line(local_time_stamp(), record));
}

void ReportingView::log_line(const std::string& text) {
  if (log_.is_open()) log_.append(log_file_line(local_time_stamp(), text));
}

void ReportingView::message_box(const std::string& text, const std::string& caption) {
  if (unattended_) {
    unattended_box(text, caption);
  } else {
    window_.message_box(text, caption);
  }
}

void ReportingView::stop_box(const std::string& text, const std::string& caption) {
  if (unattended_) {
    // The flag is set only on the unattended path; a shown box leaves it false.
    stopBoxShown_ = true;
    unattended_box(text, caption);
  } else {
    window_.stop_box(text, caption);
  }
}

void ReportingView::unattended_box(const std::string& text, const std::string& caption) {
  const std::string record = caption + ": " + text;
  debug_log(record);
  std::fprintf(stderr, "%s\n", record.c_str());
}

std::string log_file_line(const std::string& timeStamp, const std::string& record) {
  std::string line = timeStamp + '\t';
  // Backslashes are doubled so that a written "\n" always means a line feed: record "a\b" plus a
  // line feed plus "c" becomes "a\\b\nc", and each record stays on one file line.
  for (const char c : record) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  return line + '\n';
}

std::string local_time_stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds since the epoch modulo 1000: a time ending in ...1234 ms gives 234, written
  // ".234".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  // The milliseconds are appended right after the characters strftime wrote.
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
  return text;
}

}  // namespace mendkit
