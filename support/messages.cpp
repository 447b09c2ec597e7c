#include "support/messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quarvel {
namespace {
std::atomic<MessageInterlude*> current_interlude{nullptr};
}  // namespace

void set_message_interlude(MessageInterlude* interlude) {
  current_interlude.store(interlude);
}

void report(const char* format, ...) {
  MessageInterlude* interlude = current_interlude.load();
  if (interlude != nullptr) interlude->before_message();
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fflush(stderr);
  if (interlude != nullptr) interlude->after_message();
}

}  // namespace quarvel
