# Paths: CFilePath and the path functions of the seam, natively and under wine64.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/install/file_path_test.cpp
)
# The install run: damaged payloads, final texts and the record, extraction,
# post-update processing and the stored-name rules.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/install/compressed_payload_test.cpp
  unit/install/confined_name_test.cpp
  unit/install/damaged_payload_test.cpp
  unit/install/delta_install_test.cpp
  unit/install/file_extraction_test.cpp
  unit/install/install_fixture.cpp
  unit/install/install_run_test.cpp
  unit/install/post_update_test.cpp
  unit/install/space_check_test.cpp
)
if(NOT WIN32)
  # Links, fifos and owners planted in the installation folder (Linux).
  list(APPEND MENDKIT_UNIT_TEST_SOURCES unit/install/attack_test.cpp)
endif()
