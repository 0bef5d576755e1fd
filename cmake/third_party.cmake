# The third-party libraries as imported targets for all three targets:
# mendkit::zstd, mendkit::xxhash (header-only) and mendkit::divsufsort.
#
# Linux takes Debian's system headers and shared libraries (libzstd-dev,
# libxxhash-dev, libdivsufsort-dev). Both MinGW builds take the static
# archives and headers that scripts/setup.sh builds from Debian's source
# packages into build/deps/<triplet> of the checkout, and nothing else:
# their search never reaches /usr, so no Linux header can slip into a
# Windows program.

if(WIN32)
  if(DEFINED MINGW_TRIPLE)
    set(_mendkit_triplet ${MINGW_TRIPLE})
  else()
    set(_mendkit_triplet ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
  endif()
  # The source directory, not the build folder: a build folder anywhere
  # (cmake --preset win64 -B /elsewhere) finds the checkout's libraries.
  set(MENDKIT_DEPS_DIR ${PROJECT_SOURCE_DIR}/build/deps/${_mendkit_triplet} CACHE PATH
    "Headers (include/) and static libraries (lib/) of zstd, xxHash and libdivsufsort for ${_mendkit_triplet}, as scripts/setup.sh builds them")
endif()

# Defines TARGET from HEADER and, unless LIBRARY is empty, the library of
# that name (the static archive on Windows).
function(mendkit_import_library target header library)
  if(WIN32)
    set(_where NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
    find_path(_include ${header} PATHS ${MENDKIT_DEPS_DIR}/include ${_where})
    if(library)
      find_library(_library NAMES lib${library}.a PATHS ${MENDKIT_DEPS_DIR}/lib ${_where})
    endif()
    set(_remedy "MENDKIT_DEPS_DIR (${MENDKIT_DEPS_DIR}) lacks include/${header}")
    if(library)
      string(APPEND _remedy " or lib/lib${library}.a")
    endif()
    string(APPEND _remedy ": run scripts/setup.sh in the checkout (or scripts/build_mingw_deps.sh, "
      "which needs no root once Debian's packages are in), or set MENDKIT_DEPS_DIR to a folder it filled")
  else()
    find_path(_include ${header} NO_CACHE)
    if(library)
      find_library(_library NAMES ${library} NO_CACHE)
    endif()
    set(_remedy "${header} ${library} not found: run scripts/setup.sh, which installs "
      "Debian's libzstd-dev, libxxhash-dev and libdivsufsort-dev")
  endif()
  if(NOT _include OR (library AND NOT _library))
    message(FATAL_ERROR "${_remedy}")
  endif()

  if(library)
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${_library})
  else()
    add_library(${target} INTERFACE IMPORTED)
  endif()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_include})
endfunction()

mendkit_import_library(mendkit::zstd zstd.h zstd)
mendkit_import_library(mendkit::divsufsort divsufsort.h divsufsort)
# xxHash is compiled into each file that includes it (XXH_INLINE_ALL, set
# here for every user): no library to link on any target.
mendkit_import_library(mendkit::xxhash xxhash.h "")
set_target_properties(mendkit::xxhash PROPERTIES INTERFACE_COMPILE_DEFINITIONS XXH_INLINE_ALL)
