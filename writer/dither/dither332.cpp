#include "writer/dither/dither332.h"

#include "writer/dither/palette332.h"

namespace bmp {
namespace {

constexpr uint32_t kMask = DitherGenerator::kWords - 1;

constexpr uint32_t kDitherSeeds[DitherGenerator::kWords] = {
    0x4C849220u, 0x87144B93u, 0x4120128Fu, 0x0F143130u, 0xB2DFE624u, 0x8623DF73u, 0xBE40C9EFu, 0xA16FDF94u,
    0x07DD08DFu, 0xB43F7AE4u, 0xA840A66Fu, 0x2E749E13u, 0x1AC37693u, 0x94607D14u, 0x3453EA60u, 0x67147C90u,
    0x3DDF3144u, 0x6723AF13u, 0x8DC0E314u, 0x947312E0u, 0x2E2FEA14u, 0x6790A3E4u, 0x3140EA34u, 0x6B3393C3u,
    0xB17055A4u, 0xF4A0EC34u, 0x92D09DC4u, 0x07580D54u, 0x2EF34AE0u, 0xD96F938Fu, 0x4B9410F3u, 0x19A0ECF4u,
};

// Beyond this distance from a known state, a jump is cheaper than stepping.
constexpr uint32_t kMaxSteppedDistance = 512;

// The generator is linear over GF(2), and XOR acts on every bit position of
// the words alike, so one step is a 32 x 32 bit matrix over the words. Seen
// from the current index (word i of the view is state[index + i]), a step is
// the same matrix every time. rows[p][i] says which words of the view are
// XORed into word i by 2^p steps.
struct StepPowers {
    uint32_t rows[32][DitherGenerator::kWords];
};

constexpr StepPowers MakeStepPowers() {
    StepPowers powers{};
    for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) {
        const uint32_t next = (i + 1) & kMask;  // the view turns by one word
        powers.rows[0][i] = (1u << next) | ((next == 17 || next == 23) ? 1u : 0u);
    }
    for (uint32_t p = 1; p < 32; ++p) {
        for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) {
            uint32_t combined = 0;
            for (uint32_t j = 0; j < DitherGenerator::kWords; ++j)
                if ((powers.rows[p - 1][i] >> j) & 1u) combined ^= powers.rows[p - 1][j];
            powers.rows[p][i] = combined;
        }
    }
    return powers;
}

constexpr StepPowers kStepPowers = MakeStepPowers();

void ApplyPower(const uint32_t (&rows)[DitherGenerator::kWords], std::array<uint32_t, DitherGenerator::kWords>& view) {
    std::array<uint32_t, DitherGenerator::kWords> out{};
    for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) {
        uint32_t acc = 0;
        for (uint32_t m = rows[i]; m != 0; m &= m - 1) acc ^= view[static_cast<uint32_t>(__builtin_ctz(m))];
        out[i] = acc;
    }
    view = out;
}

}  // namespace

void DitherGenerator::StepBack() {
    index_ = (index_ - 1) & kMask;
    const uint32_t r = state_[index_];
    state_[(index_ + 17) & kMask] ^= r;
    state_[(index_ + 23) & kMask] ^= r;
}

void DitherGenerator::Advance(uint32_t startIndex, uint32_t steps) {
    Advanced& known = cache_[startIndex];
    const uint32_t fromKnown =
        !known.valid ? UINT32_MAX : (steps >= known.steps ? steps - known.steps : known.steps - steps);
    if (fromKnown <= kMaxSteppedDistance && fromKnown <= steps) {
        state_ = known.state;
        index_ = known.index;
        if (steps >= known.steps) {
            for (uint32_t n = known.steps; n < steps; ++n) Next();
        } else {
            for (uint32_t n = steps; n < known.steps; ++n) StepBack();
        }
    } else if (steps <= kMaxSteppedDistance) {
        for (uint32_t i = 0; i < kWords; ++i) state_[i] = kDitherSeeds[i];
        index_ = startIndex;
        for (uint32_t n = 0; n < steps; ++n) Next();
    } else {
        std::array<uint32_t, kWords> view{};
        for (uint32_t i = 0; i < kWords; ++i) view[i] = kDitherSeeds[(startIndex + i) & kMask];
        for (uint32_t p = 0; p < 32; ++p)
            if ((steps >> p) & 1u) ApplyPower(kStepPowers.rows[p], view);
        state_ = view;
        index_ = 0;
    }
    known.valid = true;
    known.steps = steps;
    known.index = index_;
    known.state = state_;
}

void DitherGenerator::SeedForRow(uint32_t rowIndex) {
    Advance(index_, rowIndex);
    std::array<uint32_t, kWords> drawn{};
    for (uint32_t& value : drawn) value = Next();
    state_ = drawn;
    index_ = 0;
}

}  // namespace bmp
