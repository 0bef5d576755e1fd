// Entries opened, created, looked at and renamed relative to an open folder
// handle (the native API's RootDirectory), never through a path from the root.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace mendkit::platform {

// What the native calls take, as the DDK spells them.
inline constexpr ULONG kNtOpen = 1;                        // FILE_OPEN
inline constexpr ULONG kNtCreate = 2;                      // FILE_CREATE
inline constexpr ULONG kNtDirectoryFile = 0x1;             // FILE_DIRECTORY_FILE
inline constexpr ULONG kNtSynchronousIo = 0x20;            // FILE_SYNCHRONOUS_IO_NONALERT
inline constexpr ULONG kNtNonDirectoryFile = 0x40;         // FILE_NON_DIRECTORY_FILE
inline constexpr ULONG kNtOpenForBackup = 0x4000;          // FILE_OPEN_FOR_BACKUP_INTENT
inline constexpr ULONG kNtOpenReparsePoint = 0x200000;     // FILE_OPEN_REPARSE_POINT
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens (kNtOpen) or creates (kNtCreate) name in the folder held by root:
// name is one component, looked up inside that folder object whatever its
// path now leads to. The entry itself is opened, never what a reparse point
// there names (kNtOpenReparsePoint is always added), and the handle is for
// synchronous I/O. The system code of a refusal; a name that exists already
// under kNtCreate answers ERROR_ALREADY_EXISTS.
ErrorCode open_relative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, HANDLE& opened);

// The attributes and, for a file, the size of the entry name in the folder
// root: opened for its attributes alone (a reparse point itself, never what
// it names) and asked by handle.
ErrorCode attributes_relative(HANDLE root, const std::wstring& name, DWORD& attributes,
                              std::uint64_t* size);

// The attributes and, when asked, the size of an open entry.
ErrorCode attributes_of_handle(HANDLE handle, DWORD& attributes, std::uint64_t* size);

// Renames the open file to name in the folder root, replacing what stands
// there (a reparse point there is replaced, not followed).
ErrorCode rename_relative(HANDLE file, HANDLE root, const std::wstring& name);

}  // namespace mendkit::platform
