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

// Beyond these distances from a known state, a jump is cheaper than
// stepping: back a step at a time, or on in blocks of 32 steps.
constexpr uint32_t kMaxSteppedBack = 512;
constexpr uint32_t kMaxSteppedOn = 8192;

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

// One step undone: the index moves back by one, and the words 17 and 23
// places on from there are XORed with its word again, which the step left
// as it was.
void StepBack(std::array<uint32_t, DitherGenerator::kWords>& state, uint32_t& index) {
    index = (index - 1) & kMask;
    const uint32_t r = state[index];
    state[(index + 17) & kMask] ^= r;
    state[(index + 23) & kMask] ^= r;
}

// The next 32 values of a generator whose words are `state` at `index`,
// without stepping it: seen from the index (word k of the view is
// state[index + k]), out[k] = view[k] ^ out[k - 17] ^ out[k - 23] (the terms
// that exist), since draw k reads its word after draws k - 17 and k - 23
// XORed theirs into it. Each word is read by itself: a wide load across the
// word stores just made would wait for them.
template <size_t k>
void DrawnAt(const std::array<uint32_t, DitherGenerator::kWords>& state, uint32_t index,
             std::array<uint32_t, DitherGenerator::kWords>& out) {
    uint32_t r = state[(index + k) & kMask];
    if constexpr (k >= 17) r ^= out[k - 17];
    if constexpr (k >= 23) r ^= out[k - 23];
    out[k] = r;
}
// Inlined wherever it is used: a call would pass the values through memory.
template <size_t... k>
__attribute__((always_inline)) inline void DrawnFrom(const std::array<uint32_t, DitherGenerator::kWords>& state,
                                                     uint32_t index,
                                                     std::array<uint32_t, DitherGenerator::kWords>& out,
                                                     std::index_sequence<k...>) {
    (DrawnAt<k>(state, index, out), ...);
}

// 32 steps at once of the words seen from their index: each word j is
// XORed with the values of the two draws that reach it, out[j + 15] and
// out[j + 9] (mod 32), and the index comes back to where it was.
void StepBlock(std::array<uint32_t, DitherGenerator::kWords>& view) {
    std::array<uint32_t, DitherGenerator::kWords> out;
    DrawnFrom(view, 0, out, std::make_index_sequence<DitherGenerator::kWords>());
    for (uint32_t j = 0; j < DitherGenerator::kWords; ++j) view[j] ^= out[(j + 15) & kMask] ^ out[(j + 9) & kMask];
}

}  // namespace

void DitherGenerator::StepOn(std::array<uint32_t, kWords>& state, uint32_t& index, uint32_t steps) {
    // In a local: the stores to the words could otherwise alias it.
    uint32_t at = index;
    if (steps >= kWords) {
        // Seen from index 0 the block's word positions are constants.
        std::array<uint32_t, kWords> view;
        for (uint32_t k = 0; k < kWords; ++k) view[k] = state[(at + k) & kMask];
        state = view;
        at = 0;
        for (; steps >= kWords; steps -= kWords) StepBlock(state);
    }
    for (; steps > 0; --steps) Step(state, at);
    index = at;
}

const DitherGenerator::Advanced& DitherGenerator::Advance(uint32_t startIndex, uint32_t steps) {
    Advanced& known = cache_[startIndex];
    const uint32_t fromKnown =
        !known.valid ? UINT32_MAX : (steps >= known.steps ? steps - known.steps : known.steps - steps);
    // In a local: the stores to the words could otherwise alias it.
    uint32_t index = known.index;
    const bool on = known.valid && steps >= known.steps;
    if (fromKnown <= (on ? kMaxSteppedOn : kMaxSteppedBack) && fromKnown <= steps) {
        if (on) {
            StepOn(known.state, index, steps - known.steps);
        } else {
            for (uint32_t n = steps; n < known.steps; ++n) StepBack(known.state, index);
        }
    } else if (steps <= kMaxSteppedOn) {
        for (uint32_t i = 0; i < kWords; ++i) known.state[i] = kDitherSeeds[i];
        index = startIndex;
        StepOn(known.state, index, steps);
    } else {
        std::array<uint32_t, kWords> view{};
        for (uint32_t i = 0; i < kWords; ++i) view[i] = kDitherSeeds[(startIndex + i) & kMask];
        for (uint32_t p = 0; p < 32; ++p)
            if ((steps >> p) & 1u) ApplyPower(kStepPowers.rows[p], view);
        known.state = view;
        index = 0;
    }
    known.valid = true;
    known.steps = steps;
    known.index = index;
    return known;
}

void DitherGenerator::SeedForRow(uint32_t rowIndex) {
    const Advanced& known = Advance(index_, rowIndex);
    DrawnFrom(known.state, known.index, state_, std::make_index_sequence<kWords>());
    index_ = 0;
}

}  // namespace bmp
