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

// Beyond this distance, starting again from the seed table is cheaper than
// stepping back a step at a time.
constexpr uint32_t kMaxSteppedBack = 512;
// A jump by one power of the step costs about as much as 256 steps taken in
// blocks of 32 (measured): so the powers from this one up are jumped by, and
// the steps below it taken.
constexpr uint32_t kLeastJump = 512;
// Up to this many steps on or back are taken one at a time, each keeping the
// values drawn; beyond, the values are drawn afresh after the steps.
constexpr uint32_t kMaxMoved = 16;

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

using AdvancedSeeds = DitherGenerator::AdvancedSeeds;
using Word = AdvancedSeeds::Word;
constexpr uint32_t kLanes = AdvancedSeeds::kLanes;

// Row k changed in both its copies.
void XorInto(AdvancedSeeds& a, uint32_t k, const Word& value) {
    a.words[k] ^= value;
    a.words[k + DitherGenerator::kWords] ^= value;
}
void SetWord(AdvancedSeeds& a, uint32_t k, const Word& value) {
    a.words[k] = value;
    a.words[k + DitherGenerator::kWords] = value;
}

// The words replaced by a view of them taken from the index (word i of
// the view is words[index + i]), which then stands at index 0.
void SetView(AdvancedSeeds& a, const Word (&view)[DitherGenerator::kWords]) {
    for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) SetWord(a, i, view[i]);
    a.index = 0;
}

// The seed table seen from each lane's starting index, at index 0.
void FromSeeds(AdvancedSeeds& a, uint32_t residue) {
    for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) {
        Word w;
        for (uint32_t j = 0; j < kLanes; ++j) w[j] = kDitherSeeds[(4 * j + residue + i) & kMask];
        SetWord(a, i, w);
    }
    a.index = 0;
    a.residue = residue;
    a.steps = 0;
    a.valid = true;
}

// A step of every lane at row k: its words are XORed into the rows 17 and
// 23 places on. The same XORs undo the step, which leaves row k as it was.
void XorOnward(AdvancedSeeds& a, uint32_t k) {
    const Word r = a.words[k];
    XorInto(a, (k + 17) & kMask, r);
    XorInto(a, (k + 23) & kMask, r);
}

// The index in a local: the words' stores could otherwise alias it.
void StepOnce(AdvancedSeeds& a) {
    const uint32_t k = a.index;
    XorOnward(a, k);
    a.index = (k + 1) & kMask;
}

void StepBack(AdvancedSeeds& a) {
    const uint32_t k = (a.index - 1) & kMask;
    XorOnward(a, k);
    a.index = k;
}

// The next 32 values from the view (word k of the state from the index),
// without stepping: draw k reads its word after draws k - 17 and k - 23
// XORed theirs into it, and those (below 17) read their words untouched, so
// out[k] = view[k] ^ view[k - 17] ^ view[k - 23] (the terms that exist).
void DrawFromView(const Word* view, Word (&out)[DitherGenerator::kWords]) {
    for (uint32_t k = 0; k < 17; ++k) out[k] = view[k];
    for (uint32_t k = 17; k < 23; ++k) out[k] = view[k] ^ view[k - 17];
    for (uint32_t k = 23; k < DitherGenerator::kWords; ++k) out[k] = view[k] ^ view[k - 17] ^ view[k - 23];
}

// 32 steps of every lane at once: the view turns to index 0, and each word
// i is XORed with the values of the two draws that reach it, out[i + 15]
// and out[i + 9] (mod 32).
void StepBlock(AdvancedSeeds& a) {
    const Word* view = a.words + a.index;
    Word out[DitherGenerator::kWords], next[DitherGenerator::kWords];
    DrawFromView(view, out);
    for (uint32_t i = 0; i < DitherGenerator::kWords; ++i)
        next[i] = view[i] ^ out[(i + 15) & kMask] ^ out[(i + 9) & kMask];
    SetView(a, next);
}

// `steps` steps by the powers of the step its bits name.
void Jump(AdvancedSeeds& a, uint32_t steps) {
    for (uint32_t p = 0; p < 32; ++p) {
        if (((steps >> p) & 1u) == 0) continue;
        const Word* view = a.words + a.index;
        Word out[DitherGenerator::kWords];
        for (uint32_t i = 0; i < DitherGenerator::kWords; ++i) {
            Word acc = {};
            for (uint32_t m = kStepPowers.rows[p][i]; m != 0; m &= m - 1)
                acc ^= view[static_cast<uint32_t>(__builtin_ctz(m))];
            out[i] = acc;
        }
        SetView(a, out);
    }
}

constexpr uint32_t kRing = AdvancedSeeds::kRing;

// Every lane's value put at place k of its ring (both copies).
void PlaceDrawn(AdvancedSeeds& a, uint32_t k, const Word& value) {
    for (uint32_t j = 0; j < kLanes; ++j) a.drawn[j][k] = a.drawn[j][k + kRing] = value[j];
}

// The values every lane draws, made afresh from the words, from place 0.
void DrawAll(AdvancedSeeds& a) {
    Word out[DitherGenerator::kWords];
    DrawFromView(a.words + a.index, out);
    for (uint32_t k = 0; k < DitherGenerator::kWords; ++k) PlaceDrawn(a, k, out[k]);
    a.first = 0;
}

// A step back, the values drawn kept with it: from one step earlier the
// first value drawn is the word at the index, and the rest are the values
// drawn before but the last.
void MoveBack(AdvancedSeeds& a) {
    StepBack(a);
    a.first = (a.first + kRing - 1) & (kRing - 1);
    PlaceDrawn(a, a.first, a.words[a.index]);
}

// A step on, the values drawn kept with it: the first is dropped, and the
// last is draw 31 from the new index.
void MoveOn(AdvancedSeeds& a) {
    StepOnce(a);
    const Word* view = a.words + a.index;
    PlaceDrawn(a, (a.first + DitherGenerator::kWords) & (kRing - 1), view[31] ^ view[14] ^ view[8]);
    a.first = (a.first + 1) & (kRing - 1);
}

void StepOn(AdvancedSeeds& a, uint32_t steps) {
    for (; steps >= DitherGenerator::kWords; steps -= DitherGenerator::kWords) StepBlock(a);
    for (; steps > 0; --steps) StepOnce(a);
}

// The lanes of `residue` moved to `to` steps, with the values they draw
// there: a few steps either way one at a time, each keeping the values
// drawn; else stepped back from where they stand where that is near and no
// farther than from the seed table, or stepped on (or jumped) from there or,
// where they stand past `to` or for another residue, from the seed table,
// and the values drawn afresh.
void Advance(AdvancedSeeds& a, uint32_t residue, uint32_t to) {
    const bool known = a.valid && a.residue == residue;
    const uint32_t from = a.steps;
    const bool back = known && to < from;
    if (known && !back && to - from <= kMaxMoved) {
        for (uint32_t n = from; n < to; ++n) MoveOn(a);
    } else if (back && from - to <= kMaxMoved) {
        for (uint32_t n = to; n < from; ++n) MoveBack(a);
    } else {
        if (back && from - to <= kMaxSteppedBack && from - to <= to) {
            for (uint32_t n = to; n < from; ++n) StepBack(a);
        } else {
            const bool restart = !known || back;
            if (restart) FromSeeds(a, residue);
            const uint32_t steps = to - (restart ? 0 : from);
            Jump(a, steps & ~(kLeastJump - 1));
            StepOn(a, steps & (kLeastJump - 1));
        }
        DrawAll(a);
    }
    a.steps = to;
}

}  // namespace

void DitherGenerator::SeedForRow(uint32_t rowIndex) {
    const uint32_t residue = index_ % 4;
    const bool seededBefore = rowStarts_.valid;
    Advance(rowStarts_, residue, rowIndex);
    seeded_ = true;
    seededAt_ = index_ / 4 * (2 * kRing) + rowStarts_.first;
    index_ = 0;
    // The next row's values, in the direction this one came: by one step on
    // or back, which leaves this row's values where they are (taken here
    // rather than through Advance, whose choice of way costs every row).
    if (seededBefore && rowIndex < lastRow_ && rowIndex > 0) {
        MoveBack(rowStarts_);
        rowStarts_.steps = rowIndex - 1;
    } else if (seededBefore && rowIndex > lastRow_ && rowIndex < UINT32_MAX) {
        MoveOn(rowStarts_);
        rowStarts_.steps = rowIndex + 1;
    }
    lastRow_ = rowIndex;
}

}  // namespace bmp
