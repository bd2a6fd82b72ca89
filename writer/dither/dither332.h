// Dither of RGB rows to indices of the 3-3-2 palette: a one-dimensional error
// diffusion along the row, in runs of 16 to 31 pixels that each start from
// random error offsets. The random numbers come from a generator over 32
// words, re-seeded at every row from a fixed table and advanced by the row
// index, so that every row gets its own sequence.
//
// Each image has a generator of its own, owned by the write in progress:
// the rows of one image form one sequence (each row's output depends on
// where the previous row left the generator), and no other image, on any
// thread, disturbs it.
#pragma once

#include "pixels/cpu_level.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace bmp {

class DitherGenerator {
public:
    static constexpr uint32_t kWords = 32;

    // The seed table stepped from eight starting indices of one residue mod 4
    // (lane j from 4 * j + residue), side by side, all by `steps` steps and at
    // one index: seen from that index, word i of lane j is words[index + i][j].
    // The words are held twice over (words[i + 32] is words[i]), so that every
    // lane's 32 words from the index lie in consecutive rows. A row is one
    // vector of the compiler's (plain code where the target has none), with
    // the vector's own alignment: clang loses a lesser alignment given to the
    // vector type through references to its values, and loads them as if
    // aligned to the vector.
    //
    // Beside them, the 32 values each lane draws from where it stands (the
    // state a row seeded at `steps` takes), lane by lane, so that a seeding
    // reads them as one block: lane j's are drawn[j][first .. first + 31].
    // They lie in a ring of 64 places, each held twice over (drawn[j][i + 64]
    // is drawn[j][i]): a step one way or the other stores one value a lane
    // into places outside the 32 of where it started.
    struct AdvancedSeeds {
        static constexpr uint32_t kLanes = 8;
        static constexpr uint32_t kRing = 2 * kWords;
        typedef uint32_t Word __attribute__((vector_size(4 * kLanes)));
        bool valid = false;
        uint32_t residue = 0;
        uint32_t steps = 0;
        uint32_t index = 0;
        uint32_t first = 0;
        Word words[2 * kWords] = {};
        uint32_t drawn[kLanes][2 * kRing] = {};
    };

    // A generator as every image starts with it: index 0.
    DitherGenerator() = default;
    explicit DitherGenerator(uint32_t index) : index_(index & (kWords - 1)) {}

    // The next value: r = state[k]; the words 17 and 23 places on are
    // XORed with r; k moves on by one.
    uint32_t Next() {
        TakeSeeded();
        return Step(state_, index_);
    }
    // The next `count` values, as that many calls of Next give them; the
    // index in a local, which the stores to the words cannot alias.
    template <uint32_t count>
    void Next(uint32_t (&values)[count]) {
        TakeSeeded();
        uint32_t index = index_;
        for (uint32_t& value : values) value = Step(state_, index);
        index_ = index;
    }

    // The next kWords values, as kWords calls of Next give them. From index
    // 0 (where every row starts, and where each whole block leaves it) the
    // word positions are constants and the loop unrolls.
    void NextBlock(uint32_t (&out)[kWords]) {
        if (index_ != 0) {
            Next(out);
            return;
        }
        TakeSeeded();
        DrawFromZero(out, std::make_index_sequence<kWords>());
    }

    // After a whole block drawn from index 0 of which a row took only the
    // first `draws` values: the index that many draws leave. The words stay
    // as the whole block left them; no draw reads them again, since the
    // next row's seeding (SeedForRow) starts from the seed table and the
    // index alone.
    void EndRowInBlock(uint32_t draws) { index_ = draws & (kWords - 1); }

    // For a kernel that draws a whole block itself: where it reads the state
    // and where it writes the state it leaves (the generator's own), or null
    // twice where the index is not 0. From index 0, kWords draws give
    // out[k] = state[k] ^ out[k - 17] ^ out[k - 23] (the terms that exist)
    // and leave state[j] ^ out[(j + 15) % kWords] ^ out[(j + 9) % kWords]
    // behind, at index 0 again. Right after a seeding the state is read
    // where the seeding found it.
    struct Block {
        const uint32_t* from;
        uint32_t* to;
    };
    Block BlockState() {
        if (index_ != 0) return {nullptr, nullptr};
        const uint32_t* from = seeded_ ? SeededWords() : state_.data();
        seeded_ = false;
        return {from, state_.data()};
    }

    // The seeding before a row: the seed table is copied in, the generator
    // advanced rowIndex steps from the index the previous row left, then 32
    // values are drawn and become the state, with index 0. The cost does not
    // grow with rowIndex: the seed table as advanced from each of the eight
    // indices a row of runs leaves (multiples of 4, since a run takes four
    // values) is kept, side by side, and stepped on or back together to the
    // next row index; a distant one is jumped to with precomputed powers of
    // the step. The 32 values each of the eight draws are kept beside them
    // and moved with them, and the row's state is those of the one the
    // previous row's index picks, read where they are kept (see BlockState).
    // Only single draws (Next), or a generator made at such an index, leave
    // an index of another residue mod 4; the eight of that residue then take
    // the place of those kept. The eight are then moved on to the row most
    // likely seeded next (the one past this in the direction from the row
    // seeded before), so that their values are stored long before a block
    // reads them: a load of values just stored waits for the stores.
    void SeedForRow(uint32_t rowIndex);

    std::array<uint32_t, kWords> state() const {
        std::array<uint32_t, kWords> words = state_;
        if (seeded_) std::copy(SeededWords(), SeededWords() + kWords, words.begin());
        return words;
    }
    uint32_t index() const { return index_; }

private:
    template <size_t k>
    void DrawAt(uint32_t (&out)[kWords]) {
        const uint32_t r = state_[k];
        state_[(k + 17) & (kWords - 1)] ^= r;
        state_[(k + 23) & (kWords - 1)] ^= r;
        out[k] = r;
    }
    template <size_t... k>
    void DrawFromZero(uint32_t (&out)[kWords], std::index_sequence<k...>) {
        (DrawAt<k>(out), ...);
    }

    // One step of the words at `index`: r = state[index]; the words 17 and
    // 23 places on are XORed with r; index moves on by one.
    static uint32_t Step(std::array<uint32_t, kWords>& state, uint32_t& index) {
        const uint32_t r = state[index];
        state[(index + 17) & (kWords - 1)] ^= r;
        state[(index + 23) & (kWords - 1)] ^= r;
        index = (index + 1) & (kWords - 1);
        return r;
    }

    // The state as the last seeding left it, which it is until a draw.
    const uint32_t* SeededWords() const { return &rowStarts_.drawn[0][0] + seededAt_; }
    void TakeSeeded() {
        if (!seeded_) return;
        std::copy(SeededWords(), SeededWords() + kWords, state_.begin());
        seeded_ = false;
    }

    std::array<uint32_t, kWords> state_{};
    uint32_t index_ = 0;
    AdvancedSeeds rowStarts_;
    // Whether the state is the seeded one in rowStarts_.drawn (from place
    // seededAt_ there) rather than state_.
    bool seeded_ = false;
    uint32_t seededAt_ = 0;
    // The row last seeded, once one was (rowStarts_ is then valid).
    uint32_t lastRow_ = 0;
};

// Writes `count` 3-3-2 indices to dst for `count` RGB pixels of src; rowIndex
// is the image row (0 = top), whatever the delivery order. Seeds `generator`
// first, also for count 0; each run of 16 to 31 pixels then takes 4 values.
void DitherRow(DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count, int32_t rowIndex);
// The same with the kernels of one instruction level (one the processor
// supports); DitherRow uses the best.
void DitherRowAt(CpuLevel level, DitherGenerator& generator, uint8_t* dst, const uint8_t* src, int32_t count,
                 int32_t rowIndex);

// The most pixels DitherRows dithers in one pass of its lanes. Rows batched
// for it up to this many fill the lanes as well as a row this wide does.
constexpr uint32_t kDitherPassPixels = 9600;

// Dithers `rows` rows of `width` pixels, back to back at src, into dst (width
// indices a row, back to back), row k being image row firstRow + k * rowStep:
// the same indices, and the generator left at the same index, as DitherRow
// row after row gives. Narrow rows are dithered together in the lanes of one pass,
// where they fill the lanes as a wide row does. width * rows must fit 32 bits.
void DitherRows(DitherGenerator& generator, uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t rows,
                int32_t firstRow, int32_t rowStep);
void DitherRowsAt(CpuLevel level, DitherGenerator& generator, uint8_t* dst, const uint8_t* src, uint32_t width,
                  uint32_t rows, int32_t firstRow, int32_t rowStep);

}  // namespace bmp
