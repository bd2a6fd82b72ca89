// Reads from the host stream of one ReadImage call: the header blocks, and
// then the stored rows one at a time.
#pragma once

#include "host/host_files.h"
#include "reader/header_parse.h"

#include <vector>

namespace bmp {

// The stream from its first byte. Positions are counted from where the
// stream stood when the source was made; the stream's own position is asked
// for only when a move is needed.
class StreamHeaderSource : public HeaderSource {
public:
    explicit StreamHeaderSource(HostStream* stream) : stream_(stream) {}
    ReadStatus Read(uint8_t* dst, uint32_t count) override;
    ReadStatus ProbeAt(uint32_t position, bool* present) override;
    ReadStatus MoveTo(uint32_t position) override;
    uint32_t position() const override { return position_; }

private:
    HostStream* stream_;
    uint32_t position_ = 0;
    bool haveBase_ = false;
    int64_t base_ = 0;  // the stream's own position of our position 0
};

// Stored rows in file order, each read whole. The buffer is sized by the
// bytes that actually arrive: the first row is read in growing pieces, so a
// tiny file that announces a huge row fails before a large allocation, and
// every later row is one Read into the same buffer.
class StoredRowReader {
public:
    StoredRowReader(HostStream* stream, uint32_t rowBytes) : stream_(stream), rowBytes_(rowBytes) {}
    // The next row, or null when the stream fails or ends inside it.
    const uint8_t* Next();
    // The row buffer, to be handed on when it can be changed in place.
    uint8_t* buffer() { return row_.data(); }

private:
    bool ReadInto(uint8_t* dst, uint32_t count);

    HostStream* stream_;
    uint32_t rowBytes_;
    std::vector<uint8_t> row_;
};

}  // namespace bmp
