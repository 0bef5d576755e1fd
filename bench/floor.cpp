// The floor of an install: the simplest correct copy of a raw patch's files
// into a folder, against which the benchmark measures what the installer's
// guarantees cost. It reads the payload with the installer's reader and
// block readers over the same mapped source, in one pass (the installer
// checks every record first), and writes each file with large writes:
// create, write, close; no checks, no temporaries, no flush. On Linux the writes
// gather the blocks straight from the mapped payload (no copy of ours, as
// cp copies inside the kernel); on Windows they go through one buffer.
// Usage: floor PATCH FOLDER (exit 0 when every file was written)
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "package/buffered_file_source.h"
#include "package/data_offset_marker.h"
#include "package/patch_format.h"
#include "package/payload_plan.h"
#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/file_window.h"
#endif

namespace {

using namespace mendkit;

constexpr std::size_t kWriteSize = 1024 * 1024;
constexpr std::size_t kImageSearch = 8 * 1024 * 1024;  // the program image lies before this

#ifdef _WIN32
constexpr char kSeparator = '\\';
using Output = HANDLE;
const Output kNoFile = INVALID_HANDLE_VALUE;
Output create(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}
bool put(Output file, const void* data, std::size_t count) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(count), &written, nullptr) && written == count;
}
bool finish(Output file) { return CloseHandle(file) != 0; }
void make_folder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }
#else
constexpr char kSeparator = '/';
using Output = int;
constexpr Output kNoFile = -1;
Output create(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
bool put(Output file, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t written = ::write(file, bytes, count);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}
bool finish(Output file) { return ::close(file) == 0; }
void make_folder(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// Writes data blocks straight from the mapped payload (size bytes at data),
// the lengths between them skipped: large gathered writes and no copy of
// ours, as cp's in-kernel copy makes none. Goes on while blocks remain and
// the next lies whole in the mapping; left and used say how far it got.
// False when a write fails.
bool put_mapped(Output file, const std::uint8_t* data, std::size_t size, std::uint32_t& left,
                std::size_t& used) {
  constexpr int kMostPieces = 1024;  // IOV_MAX
  iovec pieces[kMostPieces];
  used = 0;
  while (left > 0) {
    int count = 0;
    std::size_t bytes = 0;
    for (; left > 0 && count < kMostPieces && size - used >= 4; --left, ++count) {
      const std::uint32_t length = get_le32(data + used);
      if (size - used - 4 < length) break;
      pieces[count] = {const_cast<std::uint8_t*>(data + used + 4), length};
      used += 4 + std::size_t{length};
      bytes += length;
    }
    if (count == 0) return true;  // the next block lies past the mapping
    for (iovec* next = pieces; bytes > 0;) {
      const ssize_t written = ::writev(file, next, count);
      if (written <= 0) return false;
      bytes -= static_cast<std::size_t>(written);
      for (auto done = static_cast<std::size_t>(written); done > 0;) {
        const std::size_t taken = std::min(done, next->iov_len);
        next->iov_base = static_cast<char*>(next->iov_base) + taken;
        next->iov_len -= taken;
        done -= taken;
        if (next->iov_len == 0) {
          ++next;
          --count;
        }
      }
    }
  }
  return true;
}
#endif

// Makes every folder on the way to path's last separator (from the one after
// root); an existing one is simply there.
void make_folders(const std::string& root, const std::string& path, std::string& lastMade) {
  const std::size_t end = path.rfind(kSeparator);
  if (end == std::string::npos || end <= root.size()) return;
  const std::string parent = path.substr(0, end);
  if (parent == lastMade) return;
  for (std::size_t at = path.find(kSeparator, root.size() + 1); at != std::string::npos && at <= end;
       at = path.find(kSeparator, at + 1)) {
    make_folder(path.substr(0, at));
  }
  lastMade = parent;
}

int fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "floor: %s %s\n", what, detail.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: floor PATCH FOLDER", "");
  const std::string root = argv[2];
  platform::File patch;
  if (patch.open(argv[1], platform::kReadSharedWithReaders) != platform::error::kSuccess) {
    return fail("cannot open", argv[1]);
  }
  std::vector<std::uint8_t> image(
      static_cast<std::size_t>(std::min<std::uint64_t>(patch.length(), kImageSearch)));
  image.resize(patch.read(image.data(), image.size()));
  std::int32_t cache = 0;
  const std::uint32_t offset = patch_data_offset(find_marker_text(image), cache);
  if (offset == 0 || offset == 0xFFFFFFFF || patch.seek(offset, platform::SeekFrom::begin) != offset) {
    return fail("no payload in", argv[1]);
  }

  // One pass, record after record, with the installer's block readers:
  // nothing is checked before it is written.
  BufferedFileSource source(patch);
  PayloadReader reader(source);
  PatchHeader header;
  PayloadPlan plan;
  if (reader.read_header(header) || reader.read_file_count(plan)) {
    return fail("damaged payload in", argv[1]);
  }
  if (plan.kind != PayloadKind::raw) return fail("not a raw payload:", argv[1]);

  std::vector<std::uint8_t> buffer(kWriteSize);
  std::string lastMade;
#ifndef _WIN32
  constexpr std::size_t kMapping = 64 * 1024 * 1024;
  platform::FileWindow window;
  const bool mapped = window.open(patch, patch.length());
#endif
  for (std::uint32_t index = 0; index < plan.fileCount; ++index) {
    std::string name;
    std::uint32_t blocks = 0;
    if (!read_text_block(source, name) || !read_count_block(source, blocks)) {
      return fail("damaged payload in", argv[1]);
    }
    std::string target = root + name;
    std::replace(target.begin() + static_cast<std::ptrdiff_t>(root.size()), target.end(), '\\',
                 kSeparator);
    make_folders(root, target, lastMade);
    const Output output = create(target);
    if (output == kNoFile) return fail("cannot create", target);
#ifndef _WIN32
    while (mapped && blocks > 0 && window.show(source.position(), kMapping)) {
      std::size_t used = 0;
      if (!put_mapped(output, window.data(), window.size(), blocks, used)) {
        return fail("cannot write", target);
      }
      if (used == 0) return fail("cut short at", target);
      source.seek_to(source.position() + used);
    }
#endif
    std::size_t filled = 0;
    for (; blocks > 0; --blocks) {
      std::uint32_t length = 0;
      if (!read_data_block_length(source, length)) return fail("cut short at", target);
      while (length > 0) {
        if (filled == buffer.size()) {
          if (!put(output, buffer.data(), filled)) return fail("cannot write", target);
          filled = 0;
        }
        const std::size_t take = std::min<std::size_t>(length, buffer.size() - filled);
        if (source.read(buffer.data() + filled, take) != take) return fail("cut short at", target);
        filled += take;
        length -= static_cast<std::uint32_t>(take);
      }
    }
    if (filled > 0 && !put(output, buffer.data(), filled)) return fail("cannot write", target);
    if (!finish(output)) return fail("cannot close", target);
  }
  return 0;
}
