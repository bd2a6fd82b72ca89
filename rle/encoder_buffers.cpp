/*
 * Moves pixel rows in and encoded bytes out through two buffers that share no state. The queue
 * reads through one pointer, aimed at its own buffer or at a lent row, and compacts unread bytes
 * to the front before adding more. The block keeps a 4096-byte window of the output, and its start
 * advances as bytes leave.
 */
#include "rle/encoder_buffers.h"

#include <cstring>
#include <new>

namespace bmp {

bool RleInputQueue::Reserve(uint32_t total) {
    const uint32_t unreadBytes = unread();
    if (total > capacity_) {
        // A new buffer first, so that a failure leaves the queue untouched.
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[total]);
        if (!grown) return false;
        if (unreadBytes != 0) std::memcpy(grown.get(), data_ + readPos_, unreadBytes);
        bytes_ = std::move(grown);
        capacity_ = total;
    } else if (unreadBytes != 0) {
        // The source may be this same buffer, so the ranges can overlap.
        std::memmove(bytes_.get(), data_ + readPos_, unreadBytes);
    }
    data_ = bytes_.get();
    byteCount_ = unreadBytes;
    readPos_ = 0;
    return true;
}

VekResult RleInputQueue::AppendRow(const uint8_t* row, uint32_t count) {
    const uint32_t unreadBytes = unread();
    // Keeps the 32-bit sum passed to Reserve from wrapping to a small size.
    if (count > UINT32_MAX - unreadBytes) return kErrOutOfMemory;
    if (!Reserve(unreadBytes + count)) return kErrOutOfMemory;
    if (count != 0) std::memcpy(bytes_.get() + unreadBytes, row, count);
    byteCount_ = unreadBytes + count;
    return kVekOk;
}

VekResult RleInputQueue::LendRow(const uint8_t* row, uint32_t count) {
    // Unread bytes must come out first, so the new row is copied behind them.
    if (unread() != 0) return AppendRow(row, count);
    if (!Reserve(count)) return kErrOutOfMemory;
    data_ = row;
    byteCount_ = count;
    return kVekOk;
}

void RleInputQueue::Settle() {
    if (data_ == bytes_.get()) return;
    // Room is there: LendRow made the buffer as large as the whole row.
    const uint32_t left = unread();
    if (left != 0) std::memcpy(bytes_.get(), data_ + readPos_, left);
    data_ = bytes_.get();
    byteCount_ = left;
    readPos_ = 0;
}

VekResult RleOutputBlock::PutBytes(const uint8_t* bytes, uint32_t n) {
    while (n > 0) {
        if (cursor_ == kBlockBytes) {
            VekResult result = MakeRoom();
            if (result != kVekOk) return result;
        }
        // With the cursor at 4090 and n = 10, 6 bytes go in, then room is made for the other 4.
        const uint32_t chunk = n < kBlockBytes - cursor_ ? n : kBlockBytes - cursor_;
        std::memcpy(bytes_ + cursor_, bytes, chunk);
        cursor_ += chunk;
        if (cursor_ > fill_) fill_ = cursor_;
        bytes += chunk;
        n -= chunk;
    }
    return kVekOk;
}

VekResult RleOutputBlock::SeekRelative(int32_t delta) {
    // Summed in 64 bits, so a negative delta cannot wrap.
    const int64_t target = int64_t{blockStart_} + cursor_ + delta;
    if (target < 0 || target > UINT32_MAX) return kErrGeneric;
    return SeekAbsolute(static_cast<uint32_t>(target));
}

VekResult RleOutputBlock::WriteOut(uint32_t count) {
    uint32_t written = 0;
    VekResult result = stream_->ops->Write(stream_, bytes_, count, &written);
    // A short write counts as a failure.
    if (result == kVekOk && written != count) result = kErrGeneric;
    return result;
}

VekResult RleOutputBlock::FlushBlock() {
    const VekResult result = WriteOut(fill_);
    // Advances by the fill, not the cursor, so after a seek back position() jumps to the end of
    // the valid bytes.
    blockStart_ += fill_;
    fill_ = 0;
    cursor_ = 0;
    return result;
}

VekResult RleOutputBlock::MakeRoom() {
    // Full means cursor and fill both stand at the end. Bytes before the hold
    // can no longer be reached by the encoder, so they may leave the block.
    const uint32_t leaving = (held_ && Holds(holdFrom_)) ? holdFrom_ - blockStart_ : fill_;
    // The hold starts at the block's first byte, so nothing may leave.
    if (leaving == 0) return kErrGeneric;
    const VekResult result = WriteOut(leaving);
    // Held from offset 4000, the last 96 bytes slide to the front and the cursor becomes 96.
    std::memmove(bytes_, bytes_ + leaving, fill_ - leaving);
    blockStart_ += leaving;
    fill_ -= leaving;
    cursor_ -= leaving;
    return result;
}

void RleOutputBlock::CloseBlock() {
    if (fill_ > 0) static_cast<void>(FlushBlock());
}

}  // namespace bmp
