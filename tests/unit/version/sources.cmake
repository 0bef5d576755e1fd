# Version information: CVersionInfo, ReadExeProductVersion and the version
# seam, checked on PE fixtures that are built here with the MinGW resource
# compiler and C compiler, 32-bit (PE32) and 64-bit (PE32+), in every build
# tree, so the Linux PE reader and the Windows version API meet the same
# files. Fixtures go to ${MENDKIT_TEST_BIN}/fixtures/version/<kind>/.
list(APPEND MENDKIT_UNIT_TEST_SOURCES
  unit/version/pe_reader_test.cpp
  unit/version/pe_text_test.cpp
  unit/version/product_version_test.cpp
  unit/version/version_fixtures.cpp
  unit/version/version_info_test.cpp
  unit/version/version_tree_builder.cpp
)
if(NOT WIN32)  # the Linux stand-ins of the version API
  list(APPEND MENDKIT_UNIT_TEST_SOURCES unit/version/version_resource_posix_test.cpp)
endif()

cmake_path(SET _version_fixture_src NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../../fixtures/version")
set(_version_fixture_bin ${MENDKIT_TEST_BIN}/fixtures/version)
set(_version_fixture_obj ${CMAKE_CURRENT_BINARY_DIR}/version_fixtures)
set(_version_fixture_names
  product_spaced product_plain product_five two_translations text_latin no_translation no_version)
set(_version_fixture_outputs)
set(_version_fuzz_inputs)

foreach(_arch IN ITEMS i686 x86_64)
  if(_arch STREQUAL "i686")
    set(_kind pe32)
    set(_entry _start@0)  # the stdcall name of start() in 32-bit code
  else()
    set(_kind pe32plus)
    set(_entry start)
  endif()
  find_program(MENDKIT_${_arch}_WINDRES ${_arch}-w64-mingw32-windres)
  find_program(MENDKIT_${_arch}_GCC ${_arch}-w64-mingw32-gcc)
  if(NOT MENDKIT_${_arch}_WINDRES OR NOT MENDKIT_${_arch}_GCC)
    message(WARNING "${_arch}-w64-mingw32 windres or gcc not found: the ${_kind} version "
                    "fixtures are not built and their tests fail")
    continue()
  endif()
  foreach(_name IN LISTS _version_fixture_names ITEMS bare)
    set(_exe ${_version_fixture_bin}/${_kind}/${_name}.exe)
    set(_objects)
    if(NOT _name STREQUAL "bare")  # bare: a program with no resources at all
      set(_res ${_version_fixture_obj}/${_kind}/${_name}.res.o)
      add_custom_command(OUTPUT ${_res}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_version_fixture_obj}/${_kind}
        COMMAND ${MENDKIT_${_arch}_WINDRES} ${_version_fixture_src}/${_name}.rc -O coff -o ${_res}
        DEPENDS ${_version_fixture_src}/${_name}.rc
        VERBATIM)
      set(_objects ${_res})
      list(APPEND _version_fuzz_inputs ${_exe})
    endif()
    add_custom_command(OUTPUT ${_exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_version_fixture_bin}/${_kind}
      COMMAND ${MENDKIT_${_arch}_GCC} -Os -s -nostdlib -Wl,-e,${_entry} -mwindows
              ${_version_fixture_src}/entry.c ${_objects} -o ${_exe}
      DEPENDS ${_version_fixture_src}/entry.c ${_objects}
      VERBATIM)
    list(APPEND _version_fixture_outputs ${_exe})
  endforeach()
endforeach()
add_custom_target(version_fixtures DEPENDS ${_version_fixture_outputs})
add_dependencies(mendkit_unit_tests version_fixtures)

# The mutation test of the PE reader (Linux): the reader, its file source and
# CVersionInfo compiled once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, so any read or write outside a buffer stops it;
# the rest (the file layer) comes from mendkit_core as it ships.
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(_src ${PROJECT_SOURCE_DIR}/src)
  add_executable(version_reader_fuzz
    unit/version/version_reader_fuzz.cpp
    support/temp_dir.cpp
    ${_src}/records/version_info.cpp
    ${_src}/pe/codepage.cpp
    ${_src}/pe/image_source.cpp
    ${_src}/pe/language.cpp
    ${_src}/pe/layout.cpp
    ${_src}/pe/reader.cpp
    ${_src}/pe/resource_directory.cpp
    ${_src}/pe/version_tree.cpp
    ${_src}/platform/posix/pe_file_source.cpp
    ${_src}/platform/posix/version_resource.cpp
  )
  target_link_libraries(version_reader_fuzz PRIVATE mendkit_core)
  target_include_directories(version_reader_fuzz PRIVATE ${_src} ${CMAKE_CURRENT_SOURCE_DIR})
  set(_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_compile_options(version_reader_fuzz PRIVATE ${_sanitize} -fno-omit-frame-pointer -g -O1)
  target_link_options(version_reader_fuzz PRIVATE ${_sanitize})
  set_target_properties(version_reader_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MENDKIT_TEST_BIN})
  add_dependencies(version_reader_fuzz version_fixtures)
  add_test(NAME VersionReaderFuzz
    COMMAND version_reader_fuzz 12000 20090904 ${_version_fuzz_inputs})
  set_tests_properties(VersionReaderFuzz PROPERTIES TIMEOUT 120)
endif()
