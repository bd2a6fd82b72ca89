#include "reader/stream_source.h"

#include "reader/checked_size.h"

#include <algorithm>

namespace bmp {

ReadStatus StreamHeaderSource::Read(uint8_t* dst, uint32_t count) {
    uint32_t got = 0;
    VekResult result = stream_->ops->Read(stream_, dst, count, &got);
    if (result != kVekOk) return ReadStatus::Host(result, "the stream failed a read");
    if (got != count) return ReadStatus::Fail(ReadFault::kTruncated, "file ends early");
    position_ += count;
    return ReadStatus::Ok();
}

ReadStatus StreamHeaderSource::MoveTo(uint32_t position) {
    if (!haveBase_) {
        int32_t streamPosition = 0;
        VekResult result = stream_->ops->GetPosition(stream_, &streamPosition);
        if (result != kVekOk) return ReadStatus::Host(result, "the stream failed to tell its position");
        base_ = int64_t{streamPosition} - position_;
        haveBase_ = true;
    }
    int64_t target = base_ + position;
    if (target < 0 || target > static_cast<int64_t>(kMaxStreamPosition))
        return ReadStatus::Fail(ReadFault::kTooLarge, "position beyond 2^31 bytes");
    VekResult result = stream_->ops->SetPosition(stream_, static_cast<int32_t>(target));
    if (result != kVekOk) return ReadStatus::Host(result, "the stream failed to move");
    position_ = position;
    return ReadStatus::Ok();
}

ReadStatus StreamHeaderSource::ProbeAt(uint32_t position, bool* present) {
    ReadStatus status = MoveTo(position);
    if (!status.ok()) return status;
    uint8_t byte = 0;
    uint32_t got = 0;
    VekResult result = stream_->ops->Peek(stream_, &byte, 1, &got);
    if (result != kVekOk) return ReadStatus::Host(result, "the stream failed a peek");
    if (got > 1) return ReadStatus::Fail(ReadFault::kHost, "the stream peeked more bytes than asked");
    if (got == 1) {
        *present = true;
        return ReadStatus::Ok();
    }
    // A peek may come up short anywhere: only a read that finds nothing
    // says the file ends here. A byte it does find is put back.
    result = stream_->ops->Read(stream_, &byte, 1, &got);
    if (result != kVekOk) return ReadStatus::Host(result, "the stream failed a read");
    if (got > 1) return ReadStatus::Fail(ReadFault::kHost, "the stream read more bytes than asked");
    *present = got == 1;
    return *present ? MoveTo(position) : ReadStatus::Ok();
}

namespace {
// The first piece of a row larger than a block; each further piece doubles
// what is held.
constexpr uint32_t kFirstRowPiece = 64 * 1024;
}  // namespace

bool StoredRowReader::ReadInto(uint8_t* dst, uint32_t count, uint32_t* got) {
    uint32_t arrived = 0;
    VekResult result = stream_->ops->Read(stream_, dst, count, &arrived);
    // A failed read delivers nothing; a stream claiming more than it was
    // asked for is not believed.
    *got = (result == kVekOk && arrived <= count) ? arrived : 0;
    return result == kVekOk && arrived == count;
}

bool StoredRowReader::LastRowWhole(uint8_t* row, uint32_t got) {
    if (rowsLeft_ != 1 || got < pixelBytes_) return false;
    std::fill(row + got, row + rowBytes_, uint8_t{0});
    return true;
}

// Whole rows, as many as a block holds; those of a short read still count.
bool StoredRowReader::FillBlock() {
    const uint32_t rows = std::min({kRowsPerBlock, kRowBlockBytes / rowBytes_, rowsLeft_});
    const uint32_t bytes = rows * rowBytes_;
    if (block_.size() < bytes) block_.resizeForOverwrite(bytes);
    block_.MoveOn();
    uint32_t got = 0;
    ended_ = !ReadInto(block_.data(), bytes, &got);
    held_ = got / rowBytes_;
    rowsLeft_ -= held_;
    if (ended_ && LastRowWhole(block_.data() + size_t{held_} * rowBytes_, got % rowBytes_)) {
        ++held_;
        --rowsLeft_;
    }
    return held_ > 0;
}

// One row larger than a block: the first in growing pieces, the rest whole.
bool StoredRowReader::FillLargeRow() {
    uint32_t got = 0;
    if (block_.size() == rowBytes_) {
        block_.MoveOn();
        ended_ = !ReadInto(block_.data(), rowBytes_, &got);
        if (ended_ && !LastRowWhole(block_.data(), got)) return false;
    } else {
        while (block_.size() < rowBytes_) {
            const uint32_t held = static_cast<uint32_t>(block_.size());
            const uint32_t next = std::min(rowBytes_, std::max(kFirstRowPiece, held * 2));
            block_.resizeForOverwrite(next);
            ended_ = !ReadInto(block_.data() + held, next - held, &got);
            if (ended_) {
                // Only the last piece holds the padding (and the block its
                // whole row).
                if (next != rowBytes_ || !LastRowWhole(block_.data(), held + got)) return false;
                break;
            }
        }
    }
    held_ = 1;
    --rowsLeft_;
    return true;
}

const uint8_t* StoredRowReader::NextRows(uint32_t* count) {
    static const uint8_t kEmptyRow[4] = {};
    if (rowBytes_ == 0) {
        // Rows without bytes: all of them, at one place.
        if (rowsLeft_ == 0) return nullptr;
        *count = rowsLeft_;
        rowsLeft_ = 0;
        return kEmptyRow;
    }
    if (held_ == 0) {
        if (ended_ || rowsLeft_ == 0) return nullptr;
        const bool filled = rowBytes_ > kRowBlockBytes ? FillLargeRow() : FillBlock();
        if (!filled) return nullptr;
    }
    // Every row of a block is handed out at once: the block's first is the first.
    *count = held_;
    held_ = 0;
    return block_.data();
}

}  // namespace bmp
