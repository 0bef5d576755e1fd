// Detecting another running copy of the application through its named mutex.
#include "app/running_application.h"

#include <algorithm>

#include "platform/named_mutex.h"

namespace mendkit {

std::string application_mutex_name(const std::string& longName) {
  std::string name = "Global\\" + longName;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

bool is_application_running(const std::string& longName) {
  return platform::hold_named_mutex(application_mutex_name(longName));
}

}  // namespace mendkit
