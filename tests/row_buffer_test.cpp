// The write's row buffer: found only for the instance whose write installed
// it on this thread, the same bytes for every row, and nested writes on two
// instances kept apart.
#include "tests/support/thread_runner.h"
#include "writer/row_buffer.h"

#include <doctest/doctest.h>

namespace {

bmp::CodecInstance NewInstance() { return bmp::CodecInstance{}; }

}  // namespace

TEST_CASE("a row buffer is found only while its write runs, for its own instance") {
    bmp::CodecInstance first = NewInstance(), second = NewInstance();
    CHECK(bmp::WriteRowBuffer::For(first, 16) == nullptr);
    {
        bmp::WriteRowBuffer rows(first);
        uint8_t* row = bmp::WriteRowBuffer::For(first, 300);
        REQUIRE(row != nullptr);
        row[299] = 7;
        // Every later row of the image gets the same bytes: no allocation a row.
        CHECK(bmp::WriteRowBuffer::For(first, 300) == row);
        CHECK(bmp::WriteRowBuffer::For(first, 12) == row);
        CHECK(bmp::WriteRowBuffer::For(second, 300) == nullptr);
        uint8_t* wider = bmp::WriteRowBuffer::For(first, 5000);  // a wider image grows it
        REQUIRE(wider != nullptr);
        CHECK(wider[299] == 7);
    }
    CHECK(bmp::WriteRowBuffer::For(first, 16) == nullptr);
}

TEST_CASE("rows pushed from another thread than the write's find no buffer (they get one of their own)") {
    bmp::CodecInstance codec = NewInstance();
    bmp::WriteRowBuffer rows(codec);
    REQUIRE(bmp::WriteRowBuffer::For(codec, 8) != nullptr);
    bool foundElsewhere = true;
    testing::RunOnFreshThread([&] { foundElsewhere = bmp::WriteRowBuffer::For(codec, 8) != nullptr; });
    CHECK_FALSE(foundElsewhere);
}

TEST_CASE("a write that runs inside another one's has its own buffer, and the outer one's comes back") {
    bmp::CodecInstance outer = NewInstance(), inner = NewInstance();
    bmp::WriteRowBuffer outerRows(outer);
    uint8_t* outerRow = bmp::WriteRowBuffer::For(outer, 64);
    REQUIRE(outerRow != nullptr);
    {
        bmp::WriteRowBuffer innerRows(inner);
        uint8_t* innerRow = bmp::WriteRowBuffer::For(inner, 64);
        REQUIRE(innerRow != nullptr);
        CHECK(innerRow != outerRow);
        CHECK(bmp::WriteRowBuffer::For(outer, 64) == outerRow);
    }
    CHECK(bmp::WriteRowBuffer::For(inner, 64) == nullptr);
    CHECK(bmp::WriteRowBuffer::For(outer, 64) == outerRow);
}
