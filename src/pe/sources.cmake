# The PE version-resource reader: portable byte parsing, built on every
# target so its tests run on Linux and under wine alike.
list(APPEND MENDKIT_PORTABLE_SOURCES
  pe/codepage.cpp
  pe/image_source.cpp
  pe/language.cpp
  pe/layout.cpp
  pe/reader.cpp
  pe/resource_directory.cpp
  pe/version_tree.cpp
)
