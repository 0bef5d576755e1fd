# Version resources: the seam, its two implementations (the Windows version
# API, or the PE reader of src/pe/ on Linux), and CVersionInfo above it.
list(APPEND MENDKIT_PORTABLE_SOURCES
  records/version_info.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/version_resource.cpp
)
list(APPEND MENDKIT_WIN32_LIBRARIES version)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/pe_file_source.cpp
  platform/posix/version_resource.cpp
)

# The installer's file-system operations and the file replaced on commit.
list(APPEND MENDKIT_PORTABLE_SOURCES
  platform/replacement_file.cpp
  platform/flush_pool.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/held_folder.cpp
  platform/win32/volume_flush.cpp
  platform/win32/replacement_file.cpp
  platform/win32/long_path.cpp
  platform/win32/relative_files.cpp
)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/held_folder.cpp
  platform/posix/volume_flush.cpp
  platform/posix/replacement_file.cpp
  platform/posix/listing_order.cpp
)

# Stored names read in the ANSI code page, as Windows reads them.
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/text_encoding.cpp
)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/text_encoding.cpp
)
