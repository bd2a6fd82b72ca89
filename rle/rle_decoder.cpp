#include "rle/rle_decoder.h"

#include "pixels/row_kernels.h"
#include "format/bmp_format.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

// `count` pixels of one colour: 3 bytes (its low three) or 4 (all four).
void FillColour(uint8_t* dst, uint32_t colour, uint32_t count, uint32_t bytes) {
    if (bytes == 3) {
        FastKernels().fill24(dst, colour, count);
        return;
    }
    const uint8_t pixel[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    for (uint32_t i = 0; i < count; ++i) std::memcpy(dst + size_t{i} * 4, pixel, 4);
}

// `count` pixels alternating two colours, `first` first.
void FillColourPair(uint8_t* dst, uint32_t first, uint32_t second, uint32_t count, uint32_t bytes) {
    if (bytes == 3) {
        FastKernels().fill24Pair(dst, first, second, count);
        return;
    }
    uint8_t pair[8];
    for (uint32_t c = 0; c < 4; ++c) {
        pair[c] = static_cast<uint8_t>(first >> (8 * c));
        pair[4 + c] = static_cast<uint8_t>(second >> (8 * c));
    }
    for (uint32_t i = 0; i + 1 < count; i += 2) std::memcpy(dst + size_t{i} * 4, pair, 8);
    if ((count & 1) != 0) std::memcpy(dst + size_t{count - 1} * 4, pair, 4);
}

}  // namespace

RleDecodeState::RleDecodeState(uint32_t bitsPerPixel, uint32_t width_, uint32_t height_, RleRowOutput& output_,
                               const PaletteTable* palette_, uint32_t colourBytes_)
    : bits(bitsPerPixel), width(width_), height(height_), output(output_), palette(palette_),
      colourBytes(colourBytes_) {
    const uint64_t rowBytes = palette != nullptr ? RowBytes(width, 8, colourBytes) : RowBytes(width, bits);
    row.resize(static_cast<size_t>(rowBytes) + 1);  // zero; +1: never empty
    if (palette != nullptr) FillColour(row.data(), palette->colours[0], width, colourBytes);
    if (bits == 4 && palette != nullptr && FastKernels().expandPacked == nullptr) {
        pairs.resize(256 * kPairBytes);
        for (uint32_t b = 0; b < 256; ++b) {
            uint8_t* entry = pairs.data() + size_t{b} * kPairBytes;
            for (uint32_t c = 0; c < colourBytes; ++c) {
                entry[c] = static_cast<uint8_t>(palette->colours[b >> 4] >> (8 * c));
                entry[colourBytes + c] = static_cast<uint8_t>(palette->colours[b & 15] >> (8 * c));
            }
        }
    }
    if (height == 0) step = Step::kDone;
}

uint32_t RleDecodeState::Mark(uint32_t count) {
    const uint32_t stored = std::min(count, width - x);
    if (stored == 0) return 0;
    // Within a row x only moves right: the span grows at its end.
    if (written >= writtenEnd) written = x;
    writtenEnd = x + stored;
    return stored;
}

void RleDecodeState::Clear(uint32_t from, uint32_t to) {
    if (palette != nullptr) FillColour(Pixel(from), palette->colours[0], to - from, colourBytes);
    else if (bits == 8) std::memset(row.data() + from, 0, to - from);
    else std::memset(row.data() + from / 2, 0, (to + 1) / 2 - from / 2);  // nibbles beside the span are 0
}

VekResult RleDecodeState::EndRow() {
    const bool blank = written >= writtenEnd;
    const VekResult result = blank && lastBlank ? output.SameRowAgain() : output.Row(row.data());
    if (!blank) Clear(written, writtenEnd);
    lastBlank = blank;
    written = writtenEnd = 0;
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

void RleDecodeState::Run(uint32_t count, uint8_t value) {
    const uint32_t stored = Mark(count);
    if (stored == 0) return;
    if (bits == 4) {
        Run4(stored, value);
        return;
    }
    if (palette != nullptr) FillColour(Pixel(x), palette->colours[value], stored, colourBytes);
    else std::memset(row.data() + x, value, stored);
    x += stored;
}

void RleDecodeState::Literal8(const uint8_t* data, uint32_t count) {
    const uint32_t stored = Mark(count);
    if (stored == 0) return;
    if (palette == nullptr) std::memcpy(row.data() + x, data, stored);
    else if (colourBytes == 3) FastKernels().expand8(Pixel(x), data, stored, *palette);
    else FastKernels().expand8To32(Pixel(x), data, stored, *palette);
    x += stored;
}

void RleDecodeState::PutNibble(uint32_t column, uint32_t index) {
    uint8_t& byte = row.data()[column / 2];
    byte = static_cast<uint8_t>((column & 1) == 0 ? (byte & 0x0F) | (index << 4) : (byte & 0xF0) | index);
}

// The run's pixels alternate the high and the low nibble of `value`, high
// first: colour rows as a fill of two colours; index rows as a fill of whole
// bytes, with a nibble alone where the run starts or ends inside a byte.
void RleDecodeState::Run4(uint32_t stored, uint8_t value) {
    const uint32_t high = uint32_t{value} >> 4, low = value & 0x0Fu;
    if (palette != nullptr) {
        FillColourPair(Pixel(x), palette->colours[high], palette->colours[low], stored, colourBytes);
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
// in (count + 1) / 2 bytes; those past the row are dropped. Colour rows go
// to the packed-index vector kernel, or where the processor has none take a
// byte's two colours at once from the pair table; index rows take the bytes
// as they are on an even column and shifted by a nibble on an odd one.
void RleDecodeState::Literal4(const uint8_t* data, uint32_t count) {
    const uint32_t stored = Mark(count);
    if (stored == 0) return;
    const uint32_t whole = stored / 2;  // bytes both of whose pixels are stored
    const RowKernels& kernels = FastKernels();
    if (palette != nullptr && kernels.expandPacked != nullptr) {
        if (colourBytes == 3) kernels.expandPacked(Pixel(x), data, stored, 4, *palette);
        else kernels.expandPackedTo32(Pixel(x), data, stored, 4, *palette);
        x += stored;
        return;
    }
    if (palette != nullptr) {
        uint8_t* out = Pixel(x);
        const uint32_t pairBytes = 2 * colourBytes;
        // Whole entries while they stay inside the run's own pixels (for RGB
        // the next pair overwrites the spare bytes; past the run they would
        // spoil pixels that are to stay colour 0), then the exact bytes.
        const size_t room = size_t{stored} * colourBytes;
        uint32_t i = 0;
        for (; i < whole && size_t{i} * pairBytes + kPairBytes <= room; ++i)
            std::memcpy(out + size_t{i} * pairBytes, pairs.data() + size_t{data[i]} * kPairBytes, kPairBytes);
        for (; i < whole; ++i)
            std::memcpy(out + size_t{i} * pairBytes, pairs.data() + size_t{data[i]} * kPairBytes, pairBytes);
        if ((stored & 1) != 0)
            std::memcpy(out + size_t{whole} * pairBytes, pairs.data() + size_t{data[whole]} * kPairBytes, colourBytes);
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
    literalPadded = (LiteralBytes(second) & 1) != 0;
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
                    if (step == Step::kLiteral) {
                        // A literal run whose bytes (and pad) are all at
                        // hand is taken here, without leaving the loop.
                        const uint32_t used = LiteralBytes(literalLeft) + (literalPadded ? 1 : 0);
                        if (static_cast<size_t>(end - data) < used) break;
                        Literal(data, literalLeft);
                        data += used;
                        literalLeft = 0;
                        step = Step::kCode;
                        continue;
                    }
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
            case Step::kLiteral: {
                // As many of the run's bytes as are at hand.
                const uint32_t take = static_cast<uint32_t>(
                    std::min<size_t>(LiteralBytes(literalLeft), static_cast<size_t>(end - data)));
                const uint32_t pixels = std::min(literalLeft, take * (8 / bits));
                Literal(data, pixels);
                data += take;
                literalLeft -= pixels;
                if (literalLeft == 0) step = literalPadded ? Step::kPad : Step::kCode;
                break;
            }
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
    PlacedBytes buffer(PlacedBytes::Copies::kInto, kStreamBlockBytes);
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

VekResult RleCodec::Decode(uint32_t bits, RleRowOutput& rows, int32_t width, int32_t height,
                           const PaletteTable* palette, uint32_t colourBytes) {
    decode_ = std::make_unique<RleDecodeState>(bits, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                                               palette, colourBytes);
    VekResult result = DecodeStream(stream_, *decode_);
    decode_.reset();
    return result;
}

}  // namespace bmp
