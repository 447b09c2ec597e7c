// Messages of the program: one line each, on the standard error stream.
#pragma once

namespace quarvel {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);

// Something else that keeps a line on the standard error stream (the
// progress line) takes it away before each message and puts it back after,
// so that messages stand above it, whole. `before_message` and
// `after_message` come in pairs around one message.
class MessageInterlude {
 public:
  virtual void before_message() = 0;
  virtual void after_message() = 0;

 protected:
  ~MessageInterlude() = default;
};

// At most one at a time; nullptr removes it.
void set_message_interlude(MessageInterlude* interlude);

}  // namespace quarvel
