#include "report/messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/run_status.h"
#include "host/host.h"
#include "report/shown_text.h"

namespace quarvel {
namespace {

std::atomic<MessageInterlude*> current_interlude{nullptr};
std::atomic<void (*)()> closed_output_stop{nullptr};
std::atomic<bool> silenced{false};
thread_local std::string* capture = nullptr;

// Writes to the standard error stream with the progress line (if any) taken
// away around it: whole and unbuffered, past the C streams, so that a console
// gets the names as wide characters and a redirected stream the UTF-8 bytes,
// with no line-end translation.
void write_to_error_stream(std::string_view text) {
  // The run was interrupted: its one line says so, and the writers that
  // fail as their files go say nothing.
  if (silenced.load(std::memory_order_relaxed)) return;
  MessageInterlude* interlude = current_interlude.load();
  if (interlude != nullptr) interlude->before_message();
  host::write_error_stream(text);
  if (interlude != nullptr) interlude->after_message();
}

}  // namespace

void set_message_interlude(MessageInterlude* interlude) {
  current_interlude.store(interlude);
}

void set_closed_output_stop(void (*stop)()) {
  closed_output_stop.store(stop);
}

void silence_messages() {
  silenced.store(true);
}

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  // Names in it are shown safely, with the host's separator.
  text = shown_text(text);
  if (capture != nullptr) {
    *capture += text;
  } else {
    write_to_error_stream(text);
  }
}

void report_lines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1);
    const std::string_view line = text.substr(0, end + 1);
    report("%.*s", static_cast<int>(line.size()), line.data());
    text.remove_prefix(line.size());
  }
}

MessageCapture::MessageCapture(std::string& into) : previous_(capture) {
  capture = &into;
}

MessageCapture::~MessageCapture() {
  capture = previous_;
}

void write_output_line(std::string_view line) {
  MessageInterlude* interlude = current_interlude.load();
  if (interlude != nullptr) interlude->before_message();
  host::write_output_stream(shown_text(line) + '\n');
  // The progress line shares the terminal: the line must be there before it
  // comes back.
  if (interlude != nullptr) {
    std::fflush(stdout);
    interlude->after_message();
  }
  stop_if_output_closed();
}

void stop_if_output_closed() {
  // Looked at once, as the stream's error comes: it stays set afterwards,
  // while the host's reason is soon another's.
  static bool failed = false;
  if (failed || std::ferror(stdout) == 0) return;
  failed = true;
  void (*stop)() = closed_output_stop.load();
  if (stop != nullptr && host::write_failed_for_closed_pipe()) stop();
}

int finish_output_lines() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kStatusSuccess;
  report("Could not write the standard output (%s)\n", std::strerror(errno));
  return kStatusFailure;
}

void write_messages(const std::string& messages) {
  if (messages.empty()) return;
  if (capture != nullptr) {
    *capture += messages;
    return;
  }
  write_to_error_stream(messages);
}

}  // namespace quarvel
