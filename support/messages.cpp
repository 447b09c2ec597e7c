#include "support/messages.h"

#include <cstdarg>
#include <cstdio>

namespace quarvel {
namespace {

thread_local std::string* capture = nullptr;

}  // namespace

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
    std::vfprintf(stderr, format, arguments);
    std::fflush(stderr);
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
  std::fwrite(messages.data(), 1, messages.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quarvel
