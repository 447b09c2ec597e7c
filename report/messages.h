// Messages of the program: one line each, on the standard error stream, with
// control characters and separators shown as report/shown_text.h shows them.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void report(const char* format, ...);

// Reports each line of a text the program made itself (a usage of several
// lines), one message each: report shows a line feed inside a message as
// \x0a, since only a name could bring one there.
void report_lines(std::string_view text);

// While one of these lives, the messages its thread reports are appended to
// `into` instead of being written: the extraction pipeline gathers each
// entry's messages where they are made and writes them in table order.
class MessageCapture {
 public:
  explicit MessageCapture(std::string& into);
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

 private:
  std::string* previous_;
};

// Writes one line of the program's output (not a message) on the standard
// output stream, with the progress line, if any, taken away around it.
void write_output_line(std::string_view line);

// After a write to standard output: a closed pipe ends the run as SIGPIPE
// would have, by the stop set below, where the host sent no signal.
void stop_if_output_closed();

// What ends the run when standard output is found closed (the shipped
// programs set it with their stop handlers); none at first.
void set_closed_output_stop(void (*stop)());

// From now on the program says nothing more on the standard error stream: a
// request to stop has come, and its one line says so. Safe in a signal
// handler.
void silence_messages();

// Flushes standard output: 0, or -1 after a line saying why it could not be
// written (a full disk or a closed pipe must not pass for success).
int finish_output_lines();

// Writes gathered messages as report would have (into the capture of this
// thread, when there is one).
void write_messages(const std::string& messages);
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
