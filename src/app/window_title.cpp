// Composing the main window's title.
#include "app/window_title.h"

namespace mendkit {

// A version of "?" drops out but both blanks stay, so "TK2009", "?" and installer mode give
// "TK2009  Patch Installer".
std::string build_window_title(const std::string& shortName, const std::string& version,
                               bool packerMode) {
  const std::string shown = version == "?" ? std::string() : version;
  return shortName + " " + shown + (packerMode ? " Patch Packer" : " Patch Installer");
}

}  // namespace mendkit
