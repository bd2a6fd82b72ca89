// Reads from the host stream of one ReadImage call: the header blocks, and
// then the stored rows, several at a time.
#pragma once

#include "host/host_files.h"
#include "pixels/placed_bytes.h"
#include "reader/header_parse.h"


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

// Stored rows in file order, read in blocks of several rows: as many whole
// rows as fit in kRowBlockBytes, at most kRowsPerBlock and never more than
// the image still has, so that a small image costs a few Reads and a large
// one never gets a buffer of its own size. A row larger than a block is read
// alone, the first time in growing pieces, so that a tiny file announcing a
// huge row fails before a large allocation. (Narrow rows gain from many
// rows a Read, the host's cost a call shared among them; beyond
// kRowsPerBlock fewer Reads measured no faster.) A block that comes short hands
// out the whole rows that arrived, and then the reader fails; only the last
// row of the image may lack its padding bytes (they read as zero), as
// writers that stop at the last pixel leave it.
class StoredRowReader {
public:
    static constexpr uint32_t kRowBlockBytes = 64 * 1024;
    static constexpr uint32_t kRowsPerBlock = 64;

    // rowBytes: a stored row, padding included; pixelBytes: the bytes of its
    // pixels, without the padding.
    StoredRowReader(HostStream* stream, uint32_t rowBytes, uint32_t pixelBytes, uint32_t rowCount)
        : stream_(stream), rowBytes_(rowBytes), pixelBytes_(pixelBytes), rowsLeft_(rowCount) {}
    // The rows of the block not yet handed out, all at once: the first, and
    // in *count how many (one or more, rowBytes apart); null when the stream
    // fails or ends inside the next row (or the image has no rows left).
    const uint8_t* NextRows(uint32_t* count);

private:
    bool ReadInto(uint8_t* dst, uint32_t count, uint32_t* got);
    bool FillBlock();
    bool FillLargeRow();
    // After a short read that ended `got` bytes into the image's last row,
    // at `row`: whether its pixels all came, its padding cleared if so.
    bool LastRowWhole(uint8_t* row, uint32_t got);

    HostStream* stream_;
    uint32_t rowBytes_;
    uint32_t pixelBytes_;
    uint32_t rowsLeft_;     // rows of the image not yet read from the stream
    uint32_t held_ = 0;     // rows of the block not yet handed out
    bool ended_ = false;    // the stream failed or came short: no further Read
    PlacedBytes block_{PlacedBytes::Copies::kInto};  // the host's Read copies into it: its place moves on with every fill
};

}  // namespace bmp
