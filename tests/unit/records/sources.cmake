# Installation records: the registry class and the installation record run
# against the real registry under wine64 and against the store on Linux; the
# store's own stress and damage tests are Linux only.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/records/install_record_test.cpp
  unit/records/registry_scratch.cpp
  unit/records/registry_test.cpp
)
if(NOT WIN32)
  list(APPEND MENDKIT_UNIT_TEST_SOURCES
    unit/records/registry_store_test.cpp
  )
endif()
list(APPEND MENDKIT_UNIT_TEST_SOURCES unit/records/install_folder_test.cpp)
