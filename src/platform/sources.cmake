# Version resources: the seam, its two implementations (the Windows version
# API, or a reader of the PE format on Linux), and CVersionInfo above it.
list(APPEND MENDKIT_PORTABLE_SOURCES
  records/version_info.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/version_resource.cpp
)
list(APPEND MENDKIT_WIN32_LIBRARIES version)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/pe_codepage.cpp
  platform/posix/pe_language.cpp
  platform/posix/pe_layout.cpp
  platform/posix/pe_reader.cpp
  platform/posix/pe_resource_directory.cpp
  platform/posix/pe_source.cpp
  platform/posix/pe_version_tree.cpp
  platform/posix/version_resource.cpp
)

# The installer's file-system operations and the file replaced on commit.
list(APPEND MENDKIT_PORTABLE_SOURCES
  platform/replacement_file.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/file_system.cpp
  platform/win32/long_path.cpp
)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/file_system.cpp
  platform/posix/listing_order.cpp
)
