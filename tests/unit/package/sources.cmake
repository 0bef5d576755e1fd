# The x86 branch filter and the packer's choice of files for it.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/package/x86_branch_filter_test.cpp
)
