# Installation records: the registry class and the installation record above
# the seam; behind it ADVAPI32 on Windows, the file-backed store on Linux.
list(APPEND MENDKIT_PORTABLE_SOURCES
  records/install_record.cpp
  records/registry.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/registry.cpp
)
list(APPEND MENDKIT_WIN32_LIBRARIES advapi32)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/registry.cpp
  platform/posix/registry_handles.cpp
  platform/posix/registry_key_file.cpp
  platform/posix/registry_store.cpp
)
list(APPEND MENDKIT_PORTABLE_SOURCES records/install_folder.cpp)
list(APPEND MENDKIT_WIN32_LIBRARIES shell32)
