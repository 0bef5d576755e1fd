# Compressed payloads: zstd for the stream, xxHash's XXH3 for the checksums.
# Each library is included by one file: zstd_stream.cpp and checksum.cpp.
list(APPEND MENDKIT_PORTABLE_SOURCES
  package/checksum.cpp
  package/delta_encoding.cpp
  package/file_bytes.cpp
  package/pack_plan.cpp
  package/payload_plan.cpp
  package/payload_writer.cpp
  package/program_image.cpp
  package/source_walk.cpp
  package/stream_file_decoder.cpp
  package/stream_payload_writer.cpp
  package/zstd_stream.cpp
)
# Deltas: the suffix-array diff (libdivsufsort), windowed for large files,
# its stored layout, and the streaming decoder.
list(APPEND MENDKIT_PORTABLE_SOURCES
  package/delta_bwt.cpp
  package/delta_codec.cpp
  package/delta_decoder.cpp
  package/delta_diff.cpp
  package/delta_encoder.cpp
  package/delta_format.cpp
  package/delta_windows.cpp
)
# The x86 branch filter for executables, and the packer's choice of files for it.
list(APPEND MENDKIT_PORTABLE_SOURCES
  package/x86_branch_filter.cpp
  package/x86_filter_choice.cpp
)

# zstd, xxHash and libdivsufsort (cmake/third_party.cmake): on Linux Debian's
# system libraries, on Windows the static archives scripts/setup.sh builds,
# so the Windows programs still import only system DLLs.
target_link_libraries(mendkit_core PUBLIC mendkit::zstd mendkit::xxhash mendkit::divsufsort)
