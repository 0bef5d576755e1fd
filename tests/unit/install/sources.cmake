# Paths: CFilePath and the path functions of the seam, natively and under wine64.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/install/file_path_test.cpp
)
