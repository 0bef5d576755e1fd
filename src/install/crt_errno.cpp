// The system code to errno table of the Microsoft C runtime, written with
// this platform's errno names so both builds log the same condition alike.
#include "install/crt_errno.h"

#include <cerrno>

namespace mendkit {

namespace {

struct CodeErrno {
  platform::ErrorCode code;
  long errnoValue;
};

// The runtime's table, code by code.
constexpr CodeErrno kTable[] = {
    {2, ENOENT},     {3, ENOENT},     {15, ENOENT},     {18, ENOENT},      {53, ENOENT},
    {67, ENOENT},    {161, ENOENT},   {206, ENOENT},    {4, EMFILE},       {5, EACCES},
    {16, EACCES},    {33, EACCES},    {65, EACCES},     {82, EACCES},      {83, EACCES},
    {108, EACCES},   {132, EACCES},   {158, EACCES},    {167, EACCES},     {6, EBADF},
    {114, EBADF},    {130, EBADF},    {7, ENOMEM},      {8, ENOMEM},       {9, ENOMEM},
    {1816, ENOMEM},  {10, E2BIG},     {11, ENOEXEC},    {17, EXDEV},       {80, EEXIST},
    {183, EEXIST},   {89, EAGAIN},    {164, EAGAIN},    {215, EAGAIN},     {109, EPIPE},
    {112, ENOSPC},   {128, ECHILD},   {129, ECHILD},    {145, ENOTEMPTY},
};

}  // namespace

long crt_errno_for(platform::ErrorCode code) {
  if (code == platform::error::kSuccess) return 0;
  for (const auto& entry : kTable) {
    if (entry.code == code) return entry.errnoValue;
  }
  // ERROR_WRITE_PROTECT to ERROR_SHARING_BUFFER_EXCEEDED: sharing and locks.
  if (code >= 19 && code <= 36) return EACCES;
  // ERROR_INVALID_STARTING_CODESEG to ERROR_INFLOOP_IN_RELOC_CHAIN.
  if (code >= 188 && code <= 202) return ENOEXEC;
  return EINVAL;
}

}  // namespace mendkit
