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
    if (target < 0 || target > static_cast<int64_t>(kMaxPosition))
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
    *present = (got == 1);
    return ReadStatus::Ok();
}

namespace {
// The first piece of a first row; each further piece doubles what is held.
constexpr uint32_t kFirstRowPiece = 64 * 1024;
}  // namespace

bool StoredRowReader::ReadInto(uint8_t* dst, uint32_t count) {
    uint32_t got = 0;
    VekResult result = stream_->ops->Read(stream_, dst, count, &got);
    return result == kVekOk && got == count;
}

const uint8_t* StoredRowReader::Next() {
    static const uint8_t kEmptyRow[4] = {};
    if (rowBytes_ == 0) return kEmptyRow;
    if (row_.size() == rowBytes_) return ReadInto(row_.data(), rowBytes_) ? row_.data() : nullptr;
    while (row_.size() < rowBytes_) {
        uint32_t held = static_cast<uint32_t>(row_.size());
        uint32_t next = std::min(rowBytes_, std::max(kFirstRowPiece, held * 2));
        row_.resize(next);
        if (!ReadInto(row_.data() + held, next - held)) return nullptr;
    }
    return row_.data();
}

}  // namespace bmp
