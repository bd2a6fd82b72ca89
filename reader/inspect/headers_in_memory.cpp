/*
 * Runs the header parser over bytes that a callback fetches. The pointer overload wraps its array
 * in such a callback and hands it to the other overload, which starts a source at position 0, lets
 * ParseHeaders pull its blocks through it, and returns the status beside the info.
 */
#include "reader/inspect/headers_in_memory.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

// A file read where the parser reads.
class FileSource : public HeaderSource {
public:
    FileSource(const ReadAt& readAt, uint64_t size) : readAt_(readAt), size_(size) {}
    ReadStatus Read(uint8_t* dst, uint32_t count) override {
        // The first test keeps the subtraction from wrapping after a move past the end. With size
        // 60 and position 54, a read of 6 goes to the callback and one of 7 is refused without
        // calling it.
        if (position_ > size_ || size_ - position_ < count || readAt_(position_, dst, count) != count)
            return ReadStatus::Fail(ReadFault::kTruncated, "file ends early");
        position_ += count;
        return ReadStatus::Ok();
    }
    ReadStatus ProbeAt(uint32_t position, bool* present) override {
        // The position moves even when the answer is no; FindPixelStart then moves on to the place
        // it settles for.
        position_ = position;
        *present = position < size_;
        return ReadStatus::Ok();
    }
    ReadStatus MoveTo(uint32_t position) override {
        position_ = position;
        return ReadStatus::Ok();
    }
    uint32_t position() const override { return static_cast<uint32_t>(position_); }

private:
    // Held by reference: the callback must outlive the source.
    const ReadAt& readAt_;
    uint64_t size_;
    uint64_t position_ = 0;
};

}  // namespace

HeaderParse ParseBmpHeaders(const ReadAt& readAt, uint64_t size) {
    HeaderParse parse;
    FileSource source(readAt, size);
    parse.status = ParseHeaders(source, &parse.info);
    return parse;
}

HeaderParse ParseBmpHeaders(const uint8_t* data, size_t size) {
    return ParseBmpHeaders(
        [data, size](uint64_t offset, uint8_t* out, size_t count) -> size_t {
            // Clipped to the array: size 100, offset 90 and count 40 copy 10 bytes.
            const size_t n = offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size - offset));
            if (n != 0) std::memcpy(out, data + offset, n);
            return n;
        },
        size);
}

const char* FaultName(ReadFault fault) {
    switch (fault) {
        case ReadFault::kNone:
            return "ok";
        case ReadFault::kMalformed:
            return "malformed";
        case ReadFault::kUnsupported:
            return "unsupported";
        case ReadFault::kTooLarge:
            return "too large";
        case ReadFault::kTruncated:
            return "truncated";
        case ReadFault::kProtocol:
            return "protocol";
        case ReadFault::kHost:
            return "host failure";
    }
    return "unknown";
}

}  // namespace bmp
