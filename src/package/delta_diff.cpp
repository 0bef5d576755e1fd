// The bsdiff-class match search: every position of the new region looks up
// its longest exact match in the old region's suffix array; a match that
// beats simply continuing the previous alignment by enough bytes starts a new
// block, and each block's alignment is stretched forwards and backwards over
// bytes that mostly agree, so small edits (changed addresses, constants)
// become nearly-zero diff bytes rather than extra bytes.
#include "package/delta_diff.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mendkit::delta {

namespace {

// Bytes a new match must win by over the current alignment before it is
// taken: fewer makes more, shorter blocks and a longer control stream.
constexpr std::int64_t kBetterBy = 8;

class SuffixIndex {
 public:
  explicit SuffixIndex(std::span<const std::uint8_t> old) : old_(old), order_(old.size()) {
    if (old.size() > kLargestDiffRegion) throw std::length_error("diff region too large");
    if (!old.empty() &&
        divsufsort(old.data(), order_.data(), static_cast<saidx_t>(old.size())) != 0) {
      throw std::bad_alloc();
    }
  }

  // The length of the longest match of `text` in the old region, and where.
  std::int64_t longest(std::span<const std::uint8_t> text, std::int64_t& at) const {
    if (order_.empty() || text.empty()) return 0;
    std::size_t low = 0;
    std::size_t high = order_.size() - 1;
    while (high - low >= 2) {
      const std::size_t middle = low + (high - low) / 2;
      const auto suffix = old_.subspan(static_cast<std::size_t>(order_[middle]));
      const std::size_t common = std::min(suffix.size(), text.size());
      if (std::memcmp(suffix.data(), text.data(), common) < 0) {
        low = middle;
      } else {
        high = middle;
      }
    }
    const std::int64_t lowLength = agree(order_[low], text);
    const std::int64_t highLength = agree(order_[high], text);
    at = lowLength >= highLength ? order_[low] : order_[high];
    return std::max(lowLength, highLength);
  }

 private:
  std::int64_t agree(std::int64_t from, std::span<const std::uint8_t> text) const {
    const auto suffix = old_.subspan(static_cast<std::size_t>(from));
    const std::size_t limit = std::min(suffix.size(), text.size());
    std::size_t length = 0;
    while (length < limit && suffix[length] == text[length]) ++length;
    return static_cast<std::int64_t>(length);
  }

  std::span<const std::uint8_t> old_;
  std::vector<saidx_t> order_;
};

}  // namespace

void add_difference(std::span<const std::uint8_t> old, std::span<const std::uint8_t> now,
                    std::vector<std::uint8_t>& out) {
  CarryChain chain;
  for (std::size_t i = 0; i < old.size(); ++i) out.push_back(chain.difference(old[i], now[i]));
}

void diff_region(std::span<const std::uint8_t> oldPart, std::uint64_t oldBase,
                 std::span<const std::uint8_t> newPart, std::uint64_t newBase, DiffOutput& out) {
  const SuffixIndex index(oldPart);
  const std::uint8_t* old = oldPart.data();
  const std::uint8_t* now = newPart.data();
  const auto oldSize = static_cast<std::int64_t>(oldPart.size());
  const auto newSize = static_cast<std::int64_t>(newPart.size());
  auto same = [&](std::int64_t newAt, std::int64_t oldAt) {
    return oldAt >= 0 && oldAt < oldSize && old[oldAt] == now[newAt];
  };

  std::int64_t scan = 0, length = 0, position = 0;
  std::int64_t lastScan = 0, lastPosition = 0, lastOffset = 0;
  while (scan < newSize) {
    // Look for the next position whose best match beats the current
    // alignment (old = new + lastOffset) clearly.
    std::int64_t oldScore = 0;
    std::int64_t scored = scan += length;
    for (; scan < newSize; ++scan) {
      length = index.longest(newPart.subspan(static_cast<std::size_t>(scan)), position);
      for (; scored < scan + length; ++scored) {
        if (same(scored, scored + lastOffset)) ++oldScore;
      }
      if ((length == oldScore && length != 0) || length > oldScore + kBetterBy) break;
      if (same(scan, scan + lastOffset)) --oldScore;
    }
    if (length == oldScore && scan != newSize) continue;

    // Stretch the previous alignment forwards from lastScan, as far as at
    // least half its bytes agree ...
    std::int64_t forward = 0;
    {
      std::int64_t agree = 0, best = 0;
      for (std::int64_t i = 0; lastScan + i < scan && lastPosition + i < oldSize;) {
        if (old[lastPosition + i] == now[lastScan + i]) ++agree;
        ++i;
        if (agree * 2 - i > best * 2 - forward) {
          best = agree;
          forward = i;
        }
      }
    }
    // ... and the new match backwards from scan, the same way.
    std::int64_t backward = 0;
    if (scan < newSize) {
      std::int64_t agree = 0, best = 0;
      for (std::int64_t i = 1; scan >= lastScan + i && position >= i; ++i) {
        if (old[position - i] == now[scan - i]) ++agree;
        if (agree * 2 - i > best * 2 - backward) {
          best = agree;
          backward = i;
        }
      }
    }
    // Where the two overlap, cut where the most bytes agree.
    if (lastScan + forward > scan - backward) {
      const std::int64_t overlap = (lastScan + forward) - (scan - backward);
      std::int64_t agree = 0, best = 0, cut = 0;
      for (std::int64_t i = 0; i < overlap; ++i) {
        if (now[lastScan + forward - overlap + i] == old[lastPosition + forward - overlap + i]) ++agree;
        if (now[scan - backward + i] == old[position - backward + i]) --agree;
        if (agree > best) {
          best = agree;
          cut = i + 1;
        }
      }
      forward += cut - overlap;
      backward -= cut;
    }

    DiffBlock block;
    block.newAt = newBase + static_cast<std::uint64_t>(lastScan);
    block.oldAt = oldBase + static_cast<std::uint64_t>(lastPosition);
    block.add = static_cast<std::uint64_t>(forward);
    block.copy = static_cast<std::uint64_t>((scan - backward) - (lastScan + forward));
    add_difference(std::span(old + lastPosition, static_cast<std::size_t>(forward)),
                   std::span(now + lastScan, static_cast<std::size_t>(forward)), out.diff);
    out.extra.insert(out.extra.end(), now + lastScan + forward, now + scan - backward);
    if (block.add != 0 || block.copy != 0) out.blocks.push_back(block);

    lastScan = scan - backward;
    lastPosition = position - backward;
    lastOffset = position - scan;
  }
}

}  // namespace mendkit::delta
