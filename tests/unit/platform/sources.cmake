# The installer's file-system operations and the file replaced on commit.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/platform/file_system_test.cpp
  unit/platform/replacement_file_test.cpp
)
