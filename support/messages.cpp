#include "support/messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quarvel {
namespace {

std::atomic<MessageInterlude*> current_interlude{nullptr};
thread_local std::string* capture = nullptr;

// Writes to the standard error stream with the progress line (if any) taken
// away around it.
template <typename Write>
void write_to_error_stream(Write write) {
  MessageInterlude* interlude = current_interlude.load();
  if (interlude != nullptr) interlude->before_message();
  write();
  std::fflush(stderr);
  if (interlude != nullptr) interlude->after_message();
}

}  // namespace

void set_message_interlude(MessageInterlude* interlude) {
  current_interlude.store(interlude);
}

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (capture != nullptr) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
      const std::size_t start = capture->size();
      capture->resize(start + static_cast<std::size_t>(length) + 1);
      std::vsnprintf(capture->data() + start, static_cast<std::size_t>(length) + 1, format,
                     arguments);
      capture->resize(start + static_cast<std::size_t>(length));
    }
  } else {
    write_to_error_stream([&] { std::vfprintf(stderr, format, arguments); });
  }
  va_end(arguments);
}

MessageCapture::MessageCapture(std::string& into) : previous_(capture) {
  capture = &into;
}

MessageCapture::~MessageCapture() {
  capture = previous_;
}

void write_messages(const std::string& messages) {
  if (messages.empty()) return;
  if (capture != nullptr) {
    *capture += messages;
    return;
  }
  write_to_error_stream([&] { std::fwrite(messages.data(), 1, messages.size(), stderr); });
}

}  // namespace quarvel
