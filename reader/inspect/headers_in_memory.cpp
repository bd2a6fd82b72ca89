#include "reader/inspect/headers_in_memory.h"

#include <cstring>

namespace bmp {
namespace {

class SpanSource : public HeaderSource {
public:
    SpanSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ReadStatus Read(uint8_t* dst, uint32_t count) override {
        if (position_ > size_ || size_ - position_ < count)
            return ReadStatus::Fail(ReadFault::kTruncated, "file ends early");
        if (count != 0) std::memcpy(dst, data_ + position_, count);
        position_ += count;
        return ReadStatus::Ok();
    }
    ReadStatus ProbeAt(uint32_t position, bool* present) override {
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
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace

HeaderParse ParseBmpHeaders(const uint8_t* data, size_t size) {
    HeaderParse parse;
    SpanSource source(data, size);
    parse.status = ParseHeaders(source, &parse.info);
    return parse;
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
