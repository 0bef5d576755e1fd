// Test helper: holds ROOT\held, checks the names it will create there, then
// waits (for the file ROOT\go) while the test swaps the folder's path for a
// link, and makes a folder and replaces two files in the held folder. Prints
// each file's name and the code of its commit; the test looks where they landed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/held_folder.h"
#include "platform/path_separator.h"
#include "platform/replacement_file.h"

using namespace mendkit::platform;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string root = argv[1];
  HeldFolder top, held;
  if (top.open(root) != error::kSuccess || top.open_folder("held", held) != error::kSuccess) {
    return 3;
  }
  // The checks an install makes before its first write.
  if (held.kind_of("made") != EntryKind::none || held.kind_of("new.txt") != EntryKind::none ||
      held.kind_of("old.txt") != EntryKind::file) {
    return 4;
  }
  if (std::FILE* ready = std::fopen(top.path_of("ready").c_str(), "wb")) std::fclose(ready);
  for (int waited = 0; top.kind_of("go") == EntryKind::none; ++waited) {
    if (waited == 3000) return 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (held.make_folder("made") != error::kSuccess) return 6;
  for (const char* name : {"new.txt", "old.txt"}) {
    ReplacementFile file;
    if (file.open(held, name) != error::kSuccess) return 7;
    file.write("inside", 6);
    std::printf("%s %lu\n", name, static_cast<unsigned long>(file.commit(false)));
  }
  return 0;
}
