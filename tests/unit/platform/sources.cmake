# The held folders the installer works in, and the file replaced on commit.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/platform/held_folder_test.cpp
  unit/platform/replacement_file_test.cpp
)
