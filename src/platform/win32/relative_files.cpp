// The native file calls relative to a folder handle, taken from ntdll by
// name: the Win32 layer offers none of them with a root directory.
#include "platform/win32/relative_files.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace mendkit::platform {

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                  FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);

// ntdll is in every process; its entries are looked up once.
struct NativeCalls {
  NtCreateFileCall createFile = nullptr;
  NtSetInformationFileCall setInformation = nullptr;
  RtlNtStatusToDosErrorCall toDosError = nullptr;

  NativeCalls() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return;
    createFile = reinterpret_cast<NtCreateFileCall>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
    setInformation = reinterpret_cast<NtSetInformationFileCall>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    toDosError = reinterpret_cast<RtlNtStatusToDosErrorCall>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  }
  bool complete() const {
    return createFile && setInformation && toDosError;
  }
};

const NativeCalls& native_calls() {
  static const NativeCalls calls;
  return calls;
}

ErrorCode code_of(NTSTATUS status) {
  if (status >= 0) return ERROR_SUCCESS;
  return native_calls().toDosError(status);
}

// The counted string and object attributes of name below root. The name
// stays owned by the caller for as long as the attributes are used.
struct RelativeName {
  UNICODE_STRING text{};
  OBJECT_ATTRIBUTES attributes{};

  RelativeName(HANDLE root, const std::wstring& name) {
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.Length = bytes;
    text.MaximumLength = bytes;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = root;
    attributes.ObjectName = &text;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;  // as the Win32 calls look names up
  }
};

// A plain component only: anything else could climb out of root.
bool is_component(const std::wstring& name) {
  return name.size() < 32768 && name.find_first_of(L"\\/") == std::wstring::npos &&
         name != L"." && name != L"..";
}

}  // namespace

ErrorCode open_relative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG share,
                        ULONG disposition, ULONG options, HANDLE& opened) {
  opened = INVALID_HANDLE_VALUE;
  if (!native_calls().complete()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (!is_component(name)) return ERROR_INVALID_NAME;
  RelativeName relative(root, name);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const NTSTATUS status = native_calls().createFile(
      &handle, access | SYNCHRONIZE, &relative.attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
      share, disposition, options | kNtOpenReparsePoint | kNtSynchronousIo, nullptr, 0);
  if (status == kNameCollision) return ERROR_ALREADY_EXISTS;
  if (status < 0) return code_of(status);
  opened = handle;
  return ERROR_SUCCESS;
}

ErrorCode attributes_relative(HANDLE root, const std::wstring& name, DWORD& attributes,
                              std::uint64_t* size) {
  attributes = 0;
  if (size != nullptr) *size = 0;
  if (name.empty()) return ERROR_INVALID_NAME;
  // Not NtQueryFullAttributesFile: Wine 8 resolves its name without the
  // root directory. An open for attributes takes no part in sharing.
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const ErrorCode code =
          open_relative(root, name, FILE_READ_ATTRIBUTES, kShareAll, kNtOpen, 0, handle)) {
    return code;
  }
  const ErrorCode code = attributes_of_handle(handle, attributes, size);
  CloseHandle(handle);
  return code;
}

ErrorCode attributes_of_handle(HANDLE handle, DWORD& attributes, std::uint64_t* size) {
  // The basic and standard classes: Wine answers them from the descriptor,
  // where the combined network-open class first asks the server for the
  // file's name.
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return GetLastError();
  }
  attributes = basic.FileAttributes;
  if (size == nullptr) return ERROR_SUCCESS;
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return GetLastError();
  }
  *size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  return ERROR_SUCCESS;
}

ErrorCode rename_relative(HANDLE file, HANDLE root, const std::wstring& name) {
  if (!native_calls().complete()) return ERROR_CALL_NOT_IMPLEMENTED;
  if (name.empty() || !is_component(name)) return ERROR_INVALID_NAME;
  // Called natively: the Win32 form (SetFileInformationByHandle) may turn a
  // relative name into a full path first, which a root directory forbids.
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + nameBytes +
                                    sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = root;
  info->FileNameLength = static_cast<ULONG>(nameBytes);
  std::copy(name.begin(), name.end(), info->FileName);
  IO_STATUS_BLOCK io{};
  return code_of(native_calls().setInformation(file, &io, info, static_cast<ULONG>(buffer.size()),
                                               FileRenameInformation));
}

}  // namespace mendkit::platform
