// The payload read into a checked plan before anything is written: every
// record's name, sizes, encoding and where its data lies. The payload check,
// the space check and the extraction all work from the plan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/checksum.h"
#include "package/patch_format.h"
#include "package/stored_name.h"

namespace mendkit {

class BufferedFileSource;

enum class PayloadKind {
  raw,     // data blocks of the file's content: every earlier packer's payload
  stream,  // one compressed stream, cut into flagged data blocks
};

struct PlannedFile {
  std::string storedName;
  std::uint32_t blockCount = 0;
  std::uint64_t dataStart = 0;    // file offset of its first data block's length field
  std::uint64_t storedBytes = 0;  // the bytes its data blocks hold
  std::uint64_t size = 0;         // the file's size once installed
  bool branchFilter = false;      // x86 branch targets to be made relative again
  ContentHash contentHash{};      // compressed payloads only
  bool last = false;              // the payload's last record
  // A delta record applies to the installed file of oldSize bytes and
  // content oldHash; its data blocks hold the delta, not stream bytes.
  RecordEncoding encoding = RecordEncoding::whole;
  std::uint64_t oldSize = 0;
  ContentHash oldHash{};

  bool is_delta() const { return encoding == RecordEncoding::delta; }
};

struct PayloadPlan {
  PayloadKind kind = PayloadKind::raw;
  int windowLog = 0;  // compressed payloads: the window its decoder needs
  std::uint32_t fileCount = 0;
  std::vector<PlannedFile> files;

  std::uint64_t total_size() const;
  // Whether any record is a delta, and how many records the stream holds.
  bool has_delta() const;
  std::size_t whole_count() const;
};

// What ended the reading of a payload: the part that is damaged, and the
// record (zero-based) and its name where one was read.
struct PlanFault {
  enum class Part {
    none,
    header,          // a header text block is cut off
    fileCount,       // the count block is short, or (compressed) not as written
    name,            // a record's name block is cut off
    unconfinedName,  // a name that reaches outside the installation folder
    blockCount,      // a record's count block is short or not as written
    dataBlock,       // a data block is cut off or breaks the rules, or a checksum fails
  };
  Part part = Part::none;
  std::uint32_t index = 0;
  std::string storedName;

  explicit operator bool() const { return part != Part::none; }
};

// Reads a payload from the source's position, the first header block, in
// three steps so a caller can report between them. The source is left
// anywhere; nothing is decoded.
class PayloadReader {
 public:
  PayloadReader(BufferedFileSource& source, NameRules rules = kInstallerNameRules)
      : source_(source), rules_(rules) {}

  PlanFault read_header(PatchHeader& header);
  PlanFault read_file_count(PayloadPlan& plan);
  // Every record: raw payloads by their names, counts and block lengths
  // (data skipped); compressed ones also by every stored byte against the
  // records' checksums, by the sizes a file's stored bytes can decode to,
  // by the stream's window and by the last record's flag.
  PlanFault read_records(PayloadPlan& plan);

 private:
  PlanFault read_raw_record(std::uint32_t index, PlannedFile& file);
  PlanFault read_stream_record(std::uint32_t index, const PayloadPlan& plan, PlannedFile& file);
  // A record's data blocks, each flagged and hashed into hasher; the
  // stream's frame header is looked at in the first block of a whole record.
  bool read_record_blocks(std::uint32_t blockCount, bool inStream, const PayloadPlan& plan,
                          ChainHasher& hasher, PlannedFile& file);

  BufferedFileSource& source_;
  NameRules rules_;
  std::uint64_t payloadStart_ = 0;
  std::uint64_t chain_ = 0;  // the checksum of everything read so far
  bool frameChecked_ = false;  // the stream's frame header has been looked at
};

}  // namespace mendkit
