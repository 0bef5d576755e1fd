# Paths as the installer takes them: CFilePath above the seam; behind it the
# SHLWAPI path functions on Windows, the same rules on text on Linux.
list(APPEND MENDKIT_PORTABLE_SOURCES
  install/file_path.cpp
)
list(APPEND MENDKIT_WIN32_SOURCES
  platform/win32/path_functions.cpp
)
list(APPEND MENDKIT_WIN32_LIBRARIES shlwapi)
list(APPEND MENDKIT_POSIX_SOURCES
  platform/posix/path_functions.cpp
)
