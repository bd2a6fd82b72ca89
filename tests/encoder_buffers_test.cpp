// The RLE8 encoder's input queue and output block: bytes in order across
// rows, skips that cannot be made, a growth that cannot be allocated; the
// block's positional operations, its flushes, and the early write-out that
// lets a line longer than the block go out whole.
#include "rle/encoder_buffers.h"
#include "tests/support/failing_new.h"
#include "tests/support/writer_fixture.h"

using bmp::RleInputQueue;
using bmp::RleOutputBlock;
using refhost::HostOp;
using testing::Bytes;

namespace {

// Reads until NextByte reports nothing left, so the queue is empty afterwards and a comparison
// with the result also proves that no extra bytes followed.
Bytes Drain(RleInputQueue& queue) {
    Bytes out;
    uint8_t byte = 0;
    while (queue.NextByte(&byte)) out.push_back(byte);
    return out;
}

// A memory stream open for writing, for a block to write into.
struct BlockStream {
    // Member order matters: the stream is made from the session's environment and the file, so
    // both must be declared before it.
    testing::HostSession session;
    refhost::MemoryFilePtr file = refhost::MakeMemoryFile();
    refhost::StreamHost& stream = session.env.NewMemoryStream(file);
    BlockStream() { REQUIRE(stream.Open(kStreamWrite, kStreamOpenFlag) == kVekOk); }
    // A test declares its block after this object, so the block is destroyed first, while the
    // stream is still open. The balance check comes last, once the stream has been released.
    ~BlockStream() {
        stream.Close();
        stream.Release();
        testing::CheckBalanced(session.env);
    }
    refhost::FaultPlan& faults() { return session.env.faults(); }
};

void PutAll(RleOutputBlock& block, const Bytes& bytes) {
    for (uint8_t b : bytes) REQUIRE(block.PutByte(b) == kVekOk);
}

}  // namespace

TEST_CASE("the input queue hands out bytes in order, the unread ones first") {
    RleInputQueue queue;
    uint8_t byte = 0xEE;
    // The 0xEE put in beforehand shows that a failed read leaves the caller's byte alone.
    CHECK_FALSE(queue.NextByte(&byte));  // before any row
    CHECK(byte == 0xEE);
    CHECK(queue.unread() == 0);

    const uint8_t first[] = {1, 2};
    REQUIRE(queue.AppendRow(first, 2) == kVekOk);
    CHECK_FALSE(queue.SkipBytes(3));  // only two unread: nothing moves
    CHECK(queue.unread() == 2);
    const uint8_t second[] = {3, 4, 5, 6};
    REQUIRE(queue.AppendRow(second, 4) == kVekOk);
    // The same skip that failed with two bytes unread now succeeds across the row boundary: 1, 2
    // and 3 go, leaving 4, 5, 6.
    CHECK(queue.SkipBytes(3));
    CHECK(Drain(queue) == Bytes{4, 5, 6});

    // A row much longer than any before, then short ones that fit the buffer.
    const Bytes wide(10000, 9);
    REQUIRE(queue.AppendRow(wide.data(), 10000) == kVekOk);
    // Leaves two of the 10000 nines unread, which must still come out ahead of the next row.
    REQUIRE(queue.SkipBytes(9998));
    REQUIRE(queue.AppendRow(first, 2) == kVekOk);
    CHECK(Drain(queue) == Bytes{9, 9, 1, 2});
    // An empty row may come with a null pointer, and adds nothing.
    REQUIRE(queue.AppendRow(nullptr, 0) == kVekOk);
    CHECK(queue.unread() == 0);
}

TEST_CASE("a queue that cannot grow reports out of memory and stays as it was") {
    RleInputQueue queue;
    const uint8_t row[] = {1, 2, 3};
    REQUIRE(queue.AppendRow(row, 3) == kVekOk);
    uint8_t byte = 0;
    // One byte is taken first, so the failed growth has to preserve the read position as well as
    // the bytes.
    REQUIRE(queue.NextByte(&byte));
    const Bytes longer(64, 7);
    testing::FailNextArrayNew();
    CHECK(queue.AppendRow(longer.data(), 64) == kErrOutOfMemory);
    // The armed failure has been used up, which proves that AppendRow really tried to allocate.
    CHECK_FALSE(testing::ArrayNewFailurePending());
    CHECK(queue.unread() == 2);
    CHECK(Drain(queue) == Bytes{2, 3});
}

TEST_CASE("a lent row is read in place; what is left unread outlives the caller's row") {
    RleInputQueue queue;
    Bytes row = {1, 2, 3, 4, 5};
    REQUIRE(queue.LendRow(row.data(), 5) == kVekOk);
    CHECK(queue.head() == row.data());  // no copy
    REQUIRE(queue.SkipBytes(3));
    // Settle must run before the caller touches its row again: 4 and 5 are still unread and would
    // otherwise be read from the overwritten memory.
    queue.Settle();
    row.assign(5, 0xEE);  // the caller reuses its row
    const uint8_t next[] = {6, 7};
    // Bytes are unread, so the next row is queued behind them.
    REQUIRE(queue.LendRow(next, 2) == kVekOk);
    CHECK(Drain(queue) == Bytes{4, 5, 6, 7});
    queue.Settle();

    // The buffer grows to the lent row first; a failure leaves the queue as it was.
    const Bytes longer(64, 7);
    testing::FailNextArrayNew();
    // Nothing is unread, so the row itself could be read in place, yet LendRow still allocates.
    // The failure therefore surfaces here, where it can be returned, and not in Settle.
    CHECK(queue.LendRow(longer.data(), 64) == kErrOutOfMemory);
    CHECK_FALSE(testing::ArrayNewFailurePending());
    CHECK(queue.unread() == 0);
    REQUIRE(queue.LendRow(longer.data(), 64) == kVekOk);
    REQUIRE(queue.SkipBytes(1));
    queue.Settle();
    CHECK(Drain(queue) == Bytes(63, 7));
}

TEST_CASE("the output block's operations by absolute position") {
    BlockStream out;
    RleOutputBlock block(out.stream.get());
    // The bytes take positions 0 to 4, and the next one would go to 5.
    PutAll(block, {0, 3, 7, 8, 9});
    CHECK(block.IncrementAt(1) == kVekOk);
    uint8_t byte = 0;
    CHECK(block.ByteAt(1, &byte) == kVekOk);
    CHECK(byte == 4);
    CHECK(block.SeekRelative(-1) == kVekOk);
    CHECK(block.position() == 4);                 // on the 9
    CHECK(block.SeekAbsolute(5) == kErrGeneric);  // the end of the valid bytes is not a byte
    CHECK(block.position() == 4);
    // Changes wrap modulo 256 without an error: 0 goes down to 255, and the increment below brings
    // it back to 0.
    CHECK(block.DecrementAt(0) == kVekOk);
    CHECK(block.ByteAt(0, &byte) == kVekOk);
    CHECK(byte == 255);
    CHECK(block.IncrementAt(0) == kVekOk);
    CHECK(block.ByteAt(0, &byte) == kVekOk);
    CHECK(byte == 0);
    // From position 4 this would land at -1. A refused seek or change leaves the position where it
    // was.
    CHECK(block.SeekRelative(-5) == kErrGeneric);
    CHECK(block.IncrementAt(5) == kErrGeneric);
    CHECK(block.position() == 4);
    // Writing in the middle replaces the byte there, so the fill stays at 5 while the position
    // moves on to 5.
    CHECK(block.PutByte(10) == kVekOk);  // over the 9
    CHECK(block.blockFill() == 5);

    CHECK(block.FlushBlock() == kVekOk);
    CHECK(out.file->bytes == Bytes{0, 4, 7, 8, 10});
    PutAll(block, {1, 2, 3, 4, 5});
    CHECK(block.FlushBlock() == kVekOk);
    // Positions count from the start of the output, not of the block: the second flush wrote 5 to
    // 9, so the block now starts at 10.
    CHECK(block.ByteAt(9, &byte) == kErrGeneric);  // that byte has left the block
    CHECK(block.position() == 10);
    CHECK(block.blockStart() == 10);
}

TEST_CASE("a flush that fails still empties the block: its bytes count as written") {
    for (bool shortWrite : {false, true}) {
        CAPTURE(shortWrite);
        BlockStream out;
        RleOutputBlock block(out.stream.get());
        PutAll(block, {1, 2, 3, 4});
        const VekResult code = VEK_RESULT(0x80047772u);
        if (shortWrite)
            out.faults().ShortAt(HostOp::Write, 1, 3);
        else
            out.faults().FailAt(HostOp::Write, 1, code);
        // A failing Write passes its own code through; a short one has no code to pass on, so the
        // block reports kErrGeneric.
        CHECK(block.FlushBlock() == (shortWrite ? kErrGeneric : code));
        CHECK(block.blockFill() == 0);
        // The position does not go back after the failure, so later positions still follow on from
        // these four bytes.
        CHECK(block.position() == 4);
    }
}

TEST_CASE("a full block writes out what can no longer be changed, and keeps the rest") {
    const uint32_t kFull = RleOutputBlock::kBlockBytes;
    Bytes content(kFull);
    // Multiplying by 7 gives 256 different values in a row, so lost or shifted bytes show up in
    // the comparison.
    for (uint32_t i = 0; i < kFull; ++i) content[i] = static_cast<uint8_t>(i * 7);

    SUBCASE("nothing held: the whole block goes out with one Write") {
        BlockStream out;
        RleOutputBlock block(out.stream.get());
        PutAll(block, content);
        // Filling the block exactly writes nothing; the write waits for the next byte, which finds
        // no room.
        CHECK(out.faults().Calls(HostOp::Write) == 0);
        CHECK(block.PutByte(0xAB) == kVekOk);
        CHECK(out.faults().Calls(HostOp::Write) == 1);
        CHECK(out.file->bytes == content);
        CHECK(block.position() == kFull + 1);
        uint8_t byte = 0;
        CHECK(block.ByteAt(kFull, &byte) == kVekOk);
        CHECK(byte == 0xAB);
    }
    SUBCASE("held from a position: only the bytes before it go out") {
        BlockStream out;
        RleOutputBlock block(out.stream.get());
        PutAll(block, content);
        // The last ten bytes may still be changed, so the early write must stop just before them.
        block.HoldFrom(kFull - 10);
        CHECK(block.PutByte(0xAB) == kVekOk);
        CHECK(out.file->bytes == Bytes(content.begin(), content.end() - 10));
        CHECK(block.IncrementAt(kFull - 10) == kVekOk);  // still reachable
        CHECK(block.SeekAbsolute(kFull - 10) == kVekOk);
        uint8_t byte = 0;
        CHECK(block.ByteAt(kFull - 11, &byte) == kErrGeneric);
        block.EndHold();
        // From kFull - 10, ten forward is kFull, where 0xAB was stored after the held bytes moved
        // up.
        CHECK(block.SeekRelative(10) == kVekOk);  // back on the last byte
        CHECK(block.position() == kFull);
        // Writes the remaining eleven bytes: the ten that were held, the first of them
        // incremented, and 0xAB.
        CHECK(block.FlushBlock() == kVekOk);
        Bytes want = content;
        want[kFull - 10] = static_cast<uint8_t>(want[kFull - 10] + 1);
        want.push_back(0xAB);
        CHECK(out.file->bytes == want);
    }
    SUBCASE("held from the block's first byte: nothing can leave, and the byte is refused") {
        BlockStream out;
        RleOutputBlock block(out.stream.get());
        PutAll(block, content);
        block.HoldFrom(0);
        // Making room would mean writing out held bytes, so the call fails and changes neither
        // fill nor position.
        CHECK(block.PutByte(0xAB) == kErrGeneric);
        CHECK(block.blockFill() == kFull);
        CHECK(block.position() == kFull);
        CHECK(out.faults().Calls(HostOp::Write) == 0);
    }
    SUBCASE("the early write fails: the stream's code, and the byte is not stored") {
        BlockStream out;
        RleOutputBlock block(out.stream.get());
        PutAll(block, content);
        const VekResult code = VEK_RESULT(0x80047773u);
        out.faults().FailAt(HostOp::Write, 1, code);
        CHECK(block.PutByte(0xAB) == code);
        // As with a failed flush, the old bytes count as written and the block is empty. The
        // position stays at kFull, not kFull + 1, because the new byte was refused.
        CHECK(block.blockFill() == 0);
        CHECK(block.position() == kFull);
    }
}

TEST_CASE("closing the block writes what is left, and nothing when it is empty") {
    BlockStream out;
    {
        RleOutputBlock block(out.stream.get());
        // Closing an empty block leaves it usable: the bytes put in afterwards are written by the
        // second close.
        block.CloseBlock();
        CHECK(out.faults().Calls(HostOp::Write) == 0);
        PutAll(block, {5, 6});
        block.CloseBlock();
    }
    // Checked after the block is gone, so this also shows that its destruction does not write the
    // two bytes again.
    CHECK(out.file->bytes == Bytes{5, 6});
}
