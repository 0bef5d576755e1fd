# The x86 branch filter and the packer's choice of files for it.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/package/x86_branch_filter_test.cpp
)
# Deltas between two versions of a file.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/package/delta_codec_test.cpp
)
