// The hand-over between the decoding thread and the writing one: a few
// buffers going round, one lock, one condition.
#include "install/decoding_thread.h"

namespace mendkit {

// One whole file is decoded per loop pass of run(), whole_count() times. All four 1 MiB buffers
// start out free.
DecodingThread::DecodingThread(platform::File& file, const PayloadPlan& plan)
    : decoder_(file, plan), files_(plan.whole_count()) {
  for (std::size_t i = 0; i < kBuffers; ++i) {
    buffers_.emplace_back(kBufferSize);
    free_.push_back(i);
  }
  // The thread starts last because run() immediately uses the decoder, the buffers and the queues.
  thread_ = std::thread([this] { run(); });
}

DecodingThread::~DecodingThread() {
  {
    std::lock_guard lock(mutex_);
    // Setting stopping_ under the lock, then notifying, wakes a decoder waiting in buffer(), which
    // then gets an empty span; join() waits for run() to return.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DecodingThread::run() noexcept {
  try {
    for (std::size_t i = 0; i < files_; ++i) {
      const StreamFileDecoder::Outcome outcome = decoder_.decode_next(*this);
      // When stopped, the thread returns without posting anything, so no end piece follows the
      // last content.
      if (outcome == StreamFileDecoder::Outcome::stopped) return;
      Piece end;
      end.kind = outcome == StreamFileDecoder::Outcome::decoded ? Piece::Kind::decoded
                                                                 : Piece::Kind::damaged;
      post(end);
      // A damaged piece is the last one this thread posts.
      if (end.kind == Piece::Kind::damaged) return;
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    // The exception is kept for next(), which raises it once the queued pieces are used up.
    failure_ = std::current_exception();
    changed_.notify_all();
  }
}

std::span<std::uint8_t> DecodingThread::buffer() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
  if (stopping_) return {};
  // current_ records the taken buffer so that filled() can tag the piece with it or give it back.
  current_ = free_.front();
  free_.pop_front();
  return buffers_[current_];
}

void DecodingThread::filled(std::span<const std::uint8_t> content, std::uint32_t blocksRead) {
  std::lock_guard lock(mutex_);
  if (content.empty()) {
    // An empty fill posts nothing and puts the buffer at the front of free_, so the very next
    // buffer() call reuses it.
    free_.push_front(current_);
    return;
  }
  Piece piece;
  piece.kind = Piece::Kind::content;
  piece.bytes = content;
  piece.blocksRead = blocksRead;
  piece.buffer = current_;
  ready_.push_back(piece);
  changed_.notify_all();
}

void DecodingThread::post(Piece piece) {
  std::lock_guard lock(mutex_);
  ready_.push_back(piece);
  changed_.notify_all();
}

DecodingThread::Piece DecodingThread::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || failure_; });
  // Pieces already queued are always handed out before a stored failure is raised.
  if (ready_.empty()) std::rethrow_exception(failure_);
  Piece piece = ready_.front();
  ready_.pop_front();
  return piece;
}

void DecodingThread::release(const Piece& piece) {
  {
    std::lock_guard lock(mutex_);
    // The buffer goes to the back of free_, and the notify wakes a decoder waiting in buffer().
    free_.push_back(piece.buffer);
  }
  changed_.notify_all();
}

}  // namespace mendkit
