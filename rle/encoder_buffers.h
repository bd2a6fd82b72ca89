// The two buffers of the RLE8 encoder: the input queue that collects the rows
// handed in and gives them out one byte at a time, and the output block that
// collects the encoded bytes of the current line, lets the encoder change
// bytes it already put by their absolute position, and writes them to the
// stream.
#pragma once

#include "host/host_files.h"

#include <cstdint>
#include <memory>

namespace bmp {

class RleInputQueue {
public:
    // Queues `count` more bytes behind the unread ones. kErrOutOfMemory, with
    // the queue as it was, when the buffer cannot grow.
    VekResult AppendRow(const uint8_t* row, uint32_t count);
    // The same without a copy: when nothing is unread, the queue reads the
    // caller's row itself, which must stay unchanged until Settle. Its own
    // buffer still grows to the row's size first (and can fail as AppendRow
    // does), so that Settle always has room.
    VekResult LendRow(const uint8_t* row, uint32_t count);
    // Copies what is still unread of a lent row into the queue's own buffer.
    void Settle();

    // False, with nothing moved, when no byte is left.
    bool NextByte(uint8_t* out) {
        if (readPos_ == byteCount_) return false;
        *out = data_[readPos_++];
        return true;
    }
    // False, with nothing moved, when fewer than n bytes are unread.
    bool SkipBytes(uint32_t n) {
        if (byteCount_ - readPos_ < n) return false;
        readPos_ += n;
        return true;
    }
    uint32_t unread() const { return byteCount_ - readPos_; }
    // The unread bytes, valid until the queue next changes.
    const uint8_t* head() const { return data_ + readPos_; }

private:
    // A buffer of at least `total` bytes holding the unread bytes at its start.
    bool Reserve(uint32_t total);

    std::unique_ptr<uint8_t[]> bytes_;
    const uint8_t* data_ = nullptr;  // bytes_, or the lent row
    uint32_t capacity_ = 0;
    uint32_t byteCount_ = 0;
    uint32_t readPos_ = 0;
};

// Positions are absolute: they count the encoded bytes from the first one the
// block was ever given. A byte can be reached by position while it is still
// in the block. Every operation answers 0 or a failure code; a refused
// operation changes nothing.
class RleOutputBlock {
public:
    static constexpr uint32_t kBlockBytes = 4096;

    // The stream is the codec's; the codec holds the reference on it.
    explicit RleOutputBlock(HostStream* stream) : stream_(stream) {}

    // Puts b at the cursor. When the block is full, the bytes before the held
    // position (all of them when none is held) are written out first, so that
    // a line of any length goes out whole; fails only when nothing can leave
    // the block, or with the stream's code when that write fails.
    VekResult PutByte(uint8_t b) {
        if (cursor_ == kBlockBytes) {
            VekResult result = MakeRoom();
            if (result != kVekOk) return result;
        }
        bytes_[cursor_++] = b;
        if (cursor_ > fill_) fill_ = cursor_;
        return kVekOk;
    }
    // The same as PutByte for each of the n bytes in turn.
    VekResult PutBytes(const uint8_t* bytes, uint32_t n);
    // The byte at `position` raised by n (modulo 256), as n IncrementAt.
    VekResult AddAt(uint32_t position, uint8_t n) {
        if (!Holds(position)) return kErrGeneric;
        bytes_[position - blockStart_] = static_cast<uint8_t>(bytes_[position - blockStart_] + n);
        return kVekOk;
    }
    VekResult IncrementAt(uint32_t position) {
        if (!Holds(position)) return kErrGeneric;
        ++bytes_[position - blockStart_];
        return kVekOk;
    }
    VekResult DecrementAt(uint32_t position) {
        if (!Holds(position)) return kErrGeneric;
        --bytes_[position - blockStart_];
        return kVekOk;
    }
    VekResult ByteAt(uint32_t position, uint8_t* out) const {
        if (!Holds(position)) return kErrGeneric;
        *out = bytes_[position - blockStart_];
        return kVekOk;
    }
    // Moves the cursor back onto a byte still in the block (not onto the end).
    VekResult SeekAbsolute(uint32_t position) {
        if (!Holds(position)) return kErrGeneric;
        cursor_ = position - blockStart_;
        return kVekOk;
    }
    VekResult SeekRelative(int32_t delta);

    // Bytes from `position` on stay in the block until the hold ends, so that
    // they can still be changed by position; the encoder holds an open
    // absolute run this way.
    void HoldFrom(uint32_t position) {
        held_ = true;
        holdFrom_ = position;
    }
    void EndHold() { held_ = false; }

    // Writes the valid bytes with one Write. Whatever the outcome they count
    // as written: the block is emptied and its start moves on.
    VekResult FlushBlock();
    // At the codec's end: writes what is left; the outcome is dropped.
    void CloseBlock();

    uint32_t position() const { return blockStart_ + cursor_; }
    uint32_t blockStart() const { return blockStart_; }
    uint32_t blockFill() const { return fill_; }
    uint32_t blockCursor() const { return cursor_; }

private:
    bool Holds(uint32_t position) const { return position >= blockStart_ && position - blockStart_ < fill_; }
    VekResult WriteOut(uint32_t count);
    VekResult MakeRoom();

    HostStream* stream_;
    uint8_t bytes_[kBlockBytes];
    uint32_t fill_ = 0;        // valid bytes: the highest cursor since the last flush
    uint32_t cursor_ = 0;      // where the next PutByte writes
    uint32_t blockStart_ = 0;  // absolute position of bytes_[0]
    bool held_ = false;
    uint32_t holdFrom_ = 0;
};

}  // namespace bmp
