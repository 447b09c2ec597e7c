#include "programs/common/host_words.h"

#include "host/host.h"

namespace quarvel {

std::string HostWords::guide_of(const char* program) const {
  return manual_pages ? std::string(program) + "(1)" : std::string("README.txt");
}

HostWords host_words() {
  if (host::name_rules() == host::NameRules::windows) return {"UTF-16", "-1", "-2", false};
  return {"UTF-8", "255", "254", true};
}

}  // namespace quarvel
