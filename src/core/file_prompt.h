// Asking the user for a file: what the folder browsing of the installation
// records needs of the window, and no more.
#pragma once

#include <optional>
#include <string>

namespace mendkit {

struct OpenFilePrompt {
  std::string title;             // empty: the system's own title
  std::string initialFile;       // file name the prompt starts with
  std::string defaultExtension;  // appended when the user types none
  std::string filter;            // "Name|pattern|Name|pattern||"
  bool explorerStyle = true;
  bool showHelp = false;
  bool pathMustExist = false;
  bool fileMustExist = false;
  bool hideReadOnly = false;
  bool enableSizing = false;
};

class FilePrompt {
 public:
  virtual ~FilePrompt() = default;
  // The chosen file's full path, or none when the user cancelled.
  virtual std::optional<std::string> prompt_open_file(const OpenFilePrompt& prompt) = 0;
};

}  // namespace mendkit
