#include "rle/rle_decoder.h"

#include "pixels/row_kernels.h"
#include "format/bmp_format.h"

#include <algorithm>
#include <cstring>

namespace bmp {

RleDecodeState::RleDecodeState(uint32_t bitsPerPixel, uint32_t width_, uint32_t height_, RleRowOutput& output_,
                               const uint32_t* colours_)
    : bits(bitsPerPixel), width(width_), height(height_), output(output_), colours(colours_) {
    const uint64_t rowBytes = colours != nullptr ? RowBytes(width, 8, 3) : RowBytes(width, bits);
    row.resize(static_cast<size_t>(rowBytes) + 1);  // zero; +1: never empty
    if (bits == 4 && colours != nullptr) {
        pairs.resize(256 * kPairBytes);
        for (uint32_t b = 0; b < 256; ++b) {
            uint8_t* entry = pairs.data() + size_t{b} * kPairBytes;
            for (uint32_t c = 0; c < 3; ++c) {
                entry[c] = static_cast<uint8_t>(colours[b >> 4] >> (8 * c));
                entry[3 + c] = static_cast<uint8_t>(colours[b & 15] >> (8 * c));
            }
        }
    }
    if (height == 0) step = Step::kDone;
}

VekResult RleDecodeState::EndRow() {
    VekResult result;
    if (colours != nullptr) {
        // A blank row after a blank row is in the buffer already.
        if (dirty || !lastBlank) {
            x = width;
            FillGap();
        }
        result = output.Row(row.data());
        painted = 0;
    } else {
        result = (dirty || !lastBlank) ? output.Row(row.data()) : output.SameRowAgain();
        if (dirty) std::memset(row.data(), 0, row.size());
    }
    lastBlank = !dirty;
    dirty = false;
    x = 0;
    if (++rowsDone >= height) step = Step::kDone;
    return result;
}

VekResult RleDecodeState::EndBitmap() {
    while (step != Step::kDone) {
        VekResult result = EndRow();
        if (result != kVekOk) return result;
    }
    return kVekOk;
}

VekResult RleDecodeState::Move(uint32_t right, uint32_t down) {
    uint32_t column = x;
    for (uint32_t i = 0; i < down && step != Step::kDone; ++i) {
        VekResult result = EndRow();
        if (result != kVekOk) return result;
    }
    x = std::min(column + right, width);
    return kVekOk;
}

void RleDecodeState::FillGap() {
    if (x > painted) FastKernels().fill24(row.data() + size_t{painted} * 3, colours[0], x - painted);
    painted = x;
}

void RleDecodeState::Run(uint32_t count, uint8_t value) {
    uint32_t stored = std::min(count, width - x);
    if (stored == 0) return;
    dirty = true;
    if (bits == 8) {
        if (colours != nullptr) {
            FillGap();
            FastKernels().fill24(row.data() + size_t{x} * 3, colours[value], stored);
            painted = x + stored;
        } else {
            std::memset(row.data() + x, value, stored);
        }
        x += stored;
        return;
    }
    Run4(stored, value);
}

void RleDecodeState::Literal8(const uint8_t* data, uint32_t count) {
    uint32_t stored = std::min(count, width - x);
    if (stored == 0) return;
    dirty = true;
    if (colours != nullptr) {
        FillGap();
        FastKernels().expand8(row.data() + size_t{x} * 3, data, stored, colours);
        painted = x + stored;
    } else {
        std::memcpy(row.data() + x, data, stored);
    }
    x += stored;
}

void RleDecodeState::PutNibble(uint32_t column, uint32_t index) {
    uint8_t& byte = row.data()[column / 2];
    byte = static_cast<uint8_t>((column & 1) == 0 ? (byte & 0x0F) | (index << 4) : (byte & 0xF0) | index);
}

// The run's pixels alternate the high and the low nibble of `value`, high
// first: RGB rows as a fill of two colours; index rows as a fill of whole
// bytes, with a nibble alone where the run starts or ends inside a byte.
void RleDecodeState::Run4(uint32_t stored, uint8_t value) {
    const uint32_t high = uint32_t{value} >> 4, low = value & 0x0Fu;
    if (colours != nullptr) {
        FillGap();
        FastKernels().fill24Pair(row.data() + size_t{x} * 3, colours[high], colours[low], stored);
        painted = x + stored;
        x += stored;
        return;
    }
    uint32_t column = x, left = stored;
    uint32_t next = high, after = low;  // the nibbles of the next two pixels
    if ((column & 1) != 0) {
        PutNibble(column++, next);
        std::swap(next, after);
        --left;
    }
    std::memset(row.data() + column / 2, static_cast<int>((next << 4) | after), left / 2);
    column += left & ~1u;
    if ((left & 1) != 0) PutNibble(column, next);
    x += stored;
}

// Pixels of a literal run, two a byte (high nibble first), `count` of them
// in (count + 1) / 2 bytes; those past the row are dropped. RGB rows take a
// byte's two colours at once from the pair table; index rows take the bytes
// as they are on an even column and shifted by a nibble on an odd one.
void RleDecodeState::Literal4(const uint8_t* data, uint32_t count) {
    const uint32_t stored = std::min(count, width - x);
    if (stored == 0) return;
    dirty = true;
    const uint32_t whole = stored / 2;  // bytes both of whose pixels are stored
    if (colours != nullptr) {
        FillGap();
        uint8_t* out = row.data() + size_t{x} * 3;
        // Whole entries while they stay inside the pixels (the next pair
        // overwrites the spare bytes), then the exact bytes.
        const size_t room = size_t{width - x} * 3;
        uint32_t i = 0;
        for (; i < whole && size_t{i} * 6 + kPairBytes <= room; ++i)
            std::memcpy(out + size_t{i} * 6, pairs.data() + size_t{data[i]} * kPairBytes, kPairBytes);
        for (; i < whole; ++i) std::memcpy(out + size_t{i} * 6, pairs.data() + size_t{data[i]} * kPairBytes, 6);
        if ((stored & 1) != 0) std::memcpy(out + size_t{whole} * 6, pairs.data() + size_t{data[whole]} * kPairBytes, 3);
        painted = x + stored;
        x += stored;
        return;
    }
    if ((x & 1) == 0) {
        std::memcpy(row.data() + x / 2, data, whole);
        if ((stored & 1) != 0) PutNibble(x + stored - 1, uint32_t{data[whole]} >> 4);
    } else {
        // Pixel i lands in the low half of a byte for even i, in the high
        // half of the next for odd i: byte k after the first takes the low
        // nibble of data[k] and the high nibble of data[k + 1].
        PutNibble(x, uint32_t{data[0]} >> 4);
        uint8_t* out = row.data() + x / 2 + 1;
        const uint32_t pairsAfter = (stored - 1) / 2;
        for (uint32_t k = 0; k < pairsAfter; ++k)
            out[k] = static_cast<uint8_t>((data[k] << 4) | (data[k + 1] >> 4));
        if (((stored - 1) & 1) != 0) PutNibble(x + stored - 1, data[pairsAfter] & 0x0Fu);
    }
    x += stored;
}

// The second byte of a code whose first is 0: an end of line or bitmap acts
// at once, a move or a literal run sets the step that reads on.
VekResult RleDecodeState::Escape(uint8_t second) {
    step = Step::kCode;
    if (second == 0) return EndRow();
    if (second == 1) return EndBitmap();
    if (second == 2) {
        step = Step::kDeltaRight;
        return kVekOk;
    }
    literalLeft = second;
    uint32_t dataBytes = bits == 8 ? second : (second + 1u) / 2;
    literalPadded = (dataBytes & 1) != 0;
    step = Step::kLiteral;
    return kVekOk;
}

VekResult RleDecodeState::Feed(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    while (data < end && step != Step::kDone) {
        switch (step) {
            case Step::kCode:
                // Whole codes while both their bytes are at hand.
                while (end - data >= 2) {
                    const uint8_t count = data[0], second = data[1];
                    data += 2;
                    if (count != 0) {
                        Run(count, second);
                        continue;
                    }
                    VekResult result = Escape(second);
                    if (result != kVekOk) return result;
                    if (step != Step::kCode) break;
                }
                if (step == Step::kCode && data < end) {
                    first = *data++;
                    step = Step::kArgument;
                }
                break;
            case Step::kArgument: {
                uint8_t second = *data++;
                step = Step::kCode;
                if (first != 0) {
                    Run(first, second);
                } else {
                    VekResult result = Escape(second);
                    if (result != kVekOk) return result;
                }
                break;
            }
            case Step::kDeltaRight:
                deltaRight = *data++;
                step = Step::kDeltaDown;
                break;
            case Step::kDeltaDown: {
                uint8_t down = *data++;
                step = Step::kCode;
                VekResult result = Move(deltaRight, down);
                if (result != kVekOk) return result;
                break;
            }
            case Step::kLiteral:
                // As many of the run's bytes as are at hand.
                if (bits == 8) {
                    uint32_t take = static_cast<uint32_t>(std::min<size_t>(literalLeft, static_cast<size_t>(end - data)));
                    Literal8(data, take);
                    data += take;
                    literalLeft -= take;
                } else {
                    const uint32_t take =
                        static_cast<uint32_t>(std::min<size_t>((literalLeft + 1) / 2, static_cast<size_t>(end - data)));
                    const uint32_t pixels = std::min(literalLeft, 2 * take);
                    Literal4(data, pixels);
                    data += take;
                    literalLeft -= pixels;
                }
                if (literalLeft == 0) step = literalPadded ? Step::kPad : Step::kCode;
                break;
            case Step::kPad:
                ++data;
                step = Step::kCode;
                break;
            case Step::kDone:
                break;
        }
    }
    return kVekOk;
}

VekResult RleDecodeState::Finish() {
    if (step == Step::kDone) return kVekOk;
    if (step != Step::kCode) return kErrGeneric;            // the stream ends inside a code
    if (rowsDone + 1 >= height) return EndBitmap();       // on the last row: the mark alone is missing
    return kErrEndOfData;
}

namespace {

// The stream is pulled in blocks of this size, never a byte at a time.
constexpr uint32_t kStreamBlockBytes = 8192;

VekResult DecodeStream(HostStream* stream, RleDecodeState& state) {
    // The host's Read copies into it: its place moves on with every Read.
    PlacedBytes buffer(kStreamBlockBytes);
    while (!state.done()) {
        buffer.MoveOn();
        uint8_t* block = buffer.data();
        uint32_t got = 0;
        VekResult result = stream->ops->Read(stream, block, kStreamBlockBytes, &got);
        // A failed read ends the decode with its code, whatever bytes it
        // says it delivered.
        if (result != kVekOk) return result;
        if (got > kStreamBlockBytes) return kErrGeneric;
        if (got == 0) return state.Finish();
        result = state.Feed(block, got);
        if (result != kVekOk) return result;
    }
    return kVekOk;
}

}  // namespace

VekResult RleCodec::DecodeRle8(RleRowOutput& rows, int32_t width, int32_t height, const uint32_t* colours) {
    decode_ = std::make_unique<RleDecodeState>(8, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                                               colours);
    VekResult result = DecodeStream(stream_, *decode_);
    decode_.reset();
    return result;
}

VekResult RleCodec::DecodeRle4(RleRowOutput& rows, int32_t width, int32_t height, const uint32_t* colours) {
    decode_ = std::make_unique<RleDecodeState>(4, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                                               colours);
    VekResult result = DecodeStream(stream_, *decode_);
    decode_.reset();
    return result;
}

}  // namespace bmp
