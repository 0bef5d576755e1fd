// Test helper: takes a named mutex, says whether it already existed
// ("exists") or is now held ("held"), and keeps it until its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/named_mutex.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool existed = mendkit::platform::hold_named_mutex(argv[1]);
  std::cout << (existed ? "exists" : "held") << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
