// Built only by the layout tests: the messages and the tiers below report/,
// without the rest of report/, make a whole program.
#include "report/messages.h"

int main() {
  quarvel::report("%s\n", "alone");
  return 0;
}
