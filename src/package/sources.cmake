# Compressed data blocks: zlib, the project's one library. The Windows
# programs link MinGW's static archive, so they still need no DLL but the
# system's; Linux links the system's libz.
list(APPEND MENDKIT_PORTABLE_SOURCES
  package/block_codec.cpp
  package/block_compression.cpp
  package/data_block_decoder.cpp
)
if(WIN32)
  find_library(MENDKIT_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
  find_path(MENDKIT_ZLIB_HEADER_DIR zlib.h REQUIRED)
  target_link_libraries(mendkit_core PUBLIC ${MENDKIT_ZLIB_ARCHIVE})
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(mendkit_core PUBLIC ZLIB::ZLIB)
endif()
# The x86 branch filter for executables, and the packer's choice of files for it.
list(APPEND MENDKIT_PORTABLE_SOURCES
  package/x86_branch_filter.cpp
  package/x86_filter_choice.cpp
)
