// Version resources of executable files: stand-ins with the shapes of the
// Windows version API (VERSION.dll) and of the thread locale (KERNEL32).
#pragma once

#include <cstdint>

namespace mendkit::platform {

// The root block of a version resource, laid out as the Windows structure
// VS_FIXEDFILEINFO (52 bytes, little-endian).
struct FixedFileInfo {
  std::uint32_t dwSignature;  // 0xFEEF04BD
  std::uint32_t dwStrucVersion;
  std::uint32_t dwFileVersionMS;
  std::uint32_t dwFileVersionLS;
  std::uint32_t dwProductVersionMS;
  std::uint32_t dwProductVersionLS;
  std::uint32_t dwFileFlagsMask;
  std::uint32_t dwFileFlags;
  std::uint32_t dwFileOS;
  std::uint32_t dwFileType;
  std::uint32_t dwFileSubtype;
  std::uint32_t dwFileDateMS;
  std::uint32_t dwFileDateLS;
};
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// On Windows these forward to the system. On Linux a reader of the PE format
// gives the same answers for the queries the program makes:
//
// - GetFileVersionInfoSizeA answers the size of the block to allocate: twice
//   the version resource plus 4 bytes, the room Windows keeps for the
//   single-byte copies of string values; 0 when the file cannot be read, is
//   not a PE image, has no version resource, or holds one that is damaged.
// - GetFileVersionInfoA fills such a block: the raw resource (strings still in
//   UTF-16) followed by "FE2X" and the conversion area.
// - VerQueryValueA finds a sub-block by a path of names separated by "\",
//   compared without regard to case. Binary values (the root block, a
//   VS_FIXEDFILEINFO, and "\VarFileInfo\Translation") are answered in place;
//   text values are converted to the single-byte code page into the block's
//   conversion area, which is why the block is not const. The length of a
//   text value is its converted bytes, as many as the resource declares
//   (resource compilers count the terminating zero).
// - GetThreadLocale answers the thread's locale; its low 16 bits are the
//   language identifier (0x0409 US English, 0x0407 German, ...).
//
// Size of the block that GetFileVersionInfoA needs for fileName, or 0 when
// the file has no readable version resource. handle, when given, is set to 0.
std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle);

// Fills data (length bytes, as GetFileVersionInfoSizeA answered) with the
// version resource of fileName. handle is ignored, as on Windows.
bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                         void* data);

// Looks up subBlock in a block that GetFileVersionInfoA filled. On success
// *buffer points into the block and *length is the value's length: bytes for
// binary values, converted bytes for text.
bool VerQueryValueA(void* block, const char* subBlock, void** buffer, std::uint32_t* length);

// The calling thread's locale identifier; the low 16 bits are the language.
std::uint32_t GetThreadLocale();

}  // namespace mendkit::platform
