// The x86 branch filter from the command line, for measuring it: filter a file, check the choice,
// time both directions.
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/x86_branch_filter.h"
#include "package/x86_filter_choice.h"

namespace {

using mendkit::X86BranchFilter;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The file through the streaming filter in chunks of `chunk` bytes, into out.
void stream(X86BranchFilter& filter, Bytes& file, std::size_t chunk, Bytes& out) {
  out.clear();
  auto put = [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  for (std::size_t at = 0; at < file.size(); at += chunk) {
    const auto final = filter.process(std::span(file).subspan(at, std::min(chunk, file.size() - at)));
    put(final.carried);
    put(final.chunk);
  }
  put(filter.finish());
}

// Processor time of this process, not wall time: the machine may be shared.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// MB/s of memcpy, the encoder and the decoder over the file in 64 KiB chunks, best of `rounds`
// (processor time, so a busy machine slows the figures less).
int speed(const Bytes& original, int rounds) {
  Bytes work = original, out(original.size());
  double best[3] = {1e9, 1e9, 1e9};
  for (int round = 0; round < rounds; ++round) {
    double start = cpu_seconds();
    std::memcpy(out.data(), work.data(), work.size());
    best[0] = std::min(best[0], cpu_seconds() - start);
    mendkit::X86BranchEncoder encoder;
    mendkit::X86BranchDecoder decoder;
    X86BranchFilter* filters[2] = {&encoder, &decoder};
    for (int which = 0; which < 2; ++which) {
      start = cpu_seconds();
      // The held bytes that come out later go back where they were.
      std::size_t done = 0;
      auto put_back = [&](std::span<const std::uint8_t> carried, std::size_t chunk) {
        std::memcpy(work.data() + done, carried.data(), carried.size());
        done += carried.size() + chunk;
      };
      for (std::size_t at = 0; at < work.size(); at += 65536) {
        const auto final = filters[which]->process(
            std::span(work).subspan(at, std::min<std::size_t>(65536, work.size() - at)));
        put_back(final.carried, final.chunk.size());
      }
      put_back(filters[which]->finish(), 0);
      best[1 + which] = std::min(best[1 + which], cpu_seconds() - start);
    }
  }
  if (work != original) return std::fprintf(stderr, "round trip failed\n"), 1;
  const double mb = original.size() / 1e6;
  std::printf("memcpy %.0f MB/s  encode %.0f MB/s  decode %.0f MB/s\n", mb / best[0], mb / best[1], mb / best[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if ((command == "encode" || command == "decode") && argc >= 4) {
    Bytes file = read_file(argv[2]), out;
    const std::size_t chunk = argc > 4 ? std::stoul(argv[4]) : 65536;
    mendkit::X86BranchFilter filter(command == "encode" ? mendkit::X86BranchDirection::encode
                                                        : mendkit::X86BranchDirection::decode);
    stream(filter, file, chunk, out);
    std::ofstream(argv[3], std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
    return 0;
  }
  if (command == "image") {
    const Bytes file = read_file(argv[2]);
    std::printf("%s\n", mendkit::looks_like_x86_image(file) ? "x86" : "other");
    return 0;
  }
  if (command == "speed") return speed(read_file(argv[2]), argc > 3 ? std::stoi(argv[3]) : 5);
  std::fprintf(stderr,
               "usage: x86_filter_tool encode|decode IN OUT [CHUNK] | image FILE | speed FILE [ROUNDS]\n");
  return 2;
}
