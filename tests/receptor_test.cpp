// The writer's own receptor: its negotiation rule by output depth, which
// announced pairings BeginImage accepts, and the protocol it holds the
// producer to (rows in the agreed order, EndImage after the last row only,
// nothing outside a write).
#include "tests/support/writer_fixture.h"

#include <algorithm>
#include <vector>

using refhost::HostOp;
using refhost::PixelSourceHost;
using testing::Bytes;
using testing::WriterFixture;

namespace {

// Stands only in the rows that expect a refusal, where the override returns before rowOrder is
// read, so the value never reaches PutRow.
const int32_t kUnset = 99;  // no order agreed: the negotiation is refused

// One offer and the answer it must get. The receptor answers in the caller's own arrays: on
// success the chosen value stands in slot 0 and the later slots keep what they held, so {C, I} for
// RLE8 comes back as {I, I}. A refused offer must come back untouched, which is why those rows
// repeat their input in the After fields.
struct NegotiationCase {
    const char* name;
    int32_t depth;
    std::vector<int32_t> kinds, orders;
    VekResult result;
    std::vector<int32_t> kindsAfter, ordersAfter;
    int32_t rowOrder;
};

}  // namespace

TEST_CASE("NegotiateFormat picks by the output depth alone") {
    const int32_t I = kPixelIndexed, C = kPixelRGB, A = kPixelRGBA, T = kRowsTopDown, B = kRowsBottomUp;
    // The rows pair an offer with the depth that decides it. RLE8 is the strict one about order:
    // it fails unless bottom-up is among the orders, and moves it to slot 0. The other depths go
    // by the first order as offered, and an unknown value such as 7 is left in its slot although
    // rows then run top-down.
    const NegotiationCase cases[] = {
        {"24-bit takes RGB", kDepth24, {I, C}, {T}, kVekOk, {C, C}, {T}, T},
        {"8-bit wants indices", kDepth8, {I, C}, {T}, kVekOk, {I, C}, {T}, T},
        {"8-bit falls back to RGB", kDepth8, {A, C}, {B}, kVekOk, {C, C}, {B}, B},
        {"RLE8 wants indices", kDepth8RLE, {C, I}, {B}, kVekOk, {I, I}, {B}, B},
        {"32-bit wants RGBA wherever it stands", kDepth32Alpha, {C, A}, {T}, kVekOk, {A, A}, {T}, T},
        {"32-bit takes RGB", kDepth32Alpha, {C}, {T}, kVekOk, {C}, {T}, T},
        {"16-bit has no use for indices alone", kDepth16, {I}, {T}, kErrGeneric, {I}, {T}, kUnset},
        {"32-bit has no use for indices alone", kDepth32Alpha, {I}, {T}, kErrGeneric, {I}, {T}, kUnset},
        {"RLE8 has no use for RGBA alone", kDepth8RLE, {A}, {B}, kErrGeneric, {A}, {B}, kUnset},
        {"no kinds at all", kDepth24, {}, {T}, kErrGeneric, {}, {T}, kUnset},
        {"RLE8 needs bottom-up rows", kDepth8RLE, {I, C}, {T}, kErrGeneric, {I, C}, {T}, kUnset},
        {"RLE8 with no order offered", kDepth8RLE, {I}, {}, kErrGeneric, {I}, {}, kUnset},
        {"RLE8 finds bottom-up anywhere", kDepth8RLE, {I}, {T, B}, kVekOk, {I}, {B, B}, B},
        {"24-bit takes the first order as offered", kDepth24, {C}, {B, T}, kVekOk, {C}, {B, T}, B},
        {"any other order value means top-down", kDepth24, {C}, {7}, kVekOk, {C}, {7}, T},
        {"no order offered means top-down", kDepth16, {C}, {}, kVekOk, {C}, {}, T},
    };
    // Each case negotiates inside a write of its own, as a source does; the
    // order agreed shows in which row the receptor then takes first.
    for (const NegotiationCase& c : cases) {
        INFO(std::string(c.name));
        WriterFixture fixture;
        PixelSourceHost& source = fixture.Source(refhost::NoiseImage(kPixelRGB, 8, 4, 3, 5));
        source.pushOverride = [&](IVekReceptorPixels* receptor) {
            // The call writes into these arrays, so each case hands over copies and keeps its own
            // lists for the comparison.
            std::vector<int32_t> kinds = c.kinds, orders = c.orders;
            // Height comes first: 3 rows of 4 pixels. The two checks after the call make sure that
            // the offered size comes back unchanged.
            PixelSize size = {3, 4};
            CHECK(receptor->ops->NegotiateFormat(receptor, static_cast<int32_t>(kinds.size()), kinds.data(), 1, &size,
                                                 0, static_cast<int32_t>(orders.size()), orders.data()) == c.result);
            CHECK(kinds == c.kindsAfter);
            CHECK(orders == c.ordersAfter);
            CHECK(size.height == 3);
            CHECK(size.width == 4);
            // Handing the refusal back as the source's own result lets the check after the write
            // see that the same code comes out of it.
            if (c.result != kVekOk) return c.result;
            PixelImageInfo info = source.InfoFor(kPixelRGB);
            REQUIRE(receptor->ops->BeginImage(receptor, &info) == kVekOk);
            const Bytes row = source.RowFor(kPixelRGB, 0);
            // With three rows the first one due is 2 for bottom-up and 0 for top-down, and 2 -
            // first gives the opposite end: 0 or 2.
            const int32_t first = c.rowOrder == kRowsBottomUp ? 2 : 0, other = 2 - first;
            // The wrong end is tried first on purpose: its refusal must leave the image open, or
            // the right row on the next line would fail too. The length is 4 pixels of 3 bytes, 12
            // in all. Both calls send the data of row 0, since only the row number matters here.
            CHECK(receptor->ops->PutRow(receptor, other, row.data(), 12) == kErrGeneric);
            CHECK(receptor->ops->PutRow(receptor, first, row.data(), 12) == kVekOk);
            return kVekOk;
        };
        VekResult result = kVekOk;
        fixture.Write(source, c.depth, &result);
        // The source stops after its first row: no whole image.
        CHECK(result == (c.result == kVekOk ? kErrGeneric : c.result));
    }
    SUBCASE("counts that the arrays do not back; the reserved slots take any value") {
        WriterFixture fixture;
        PixelSourceHost& source = fixture.Source(refhost::NoiseImage(kPixelRGB, 8, 4, 3, 5));
        source.pushOverride = [&](IVekReceptorPixels* receptor) {
            int32_t kinds[1] = {kPixelRGB};
            int32_t orders[1] = {kRowsTopDown};
            // Three broken offers in turn: one kind announced with a null array, one order
            // announced with a null array, and a negative count of kinds. Each must be refused
            // with an error code.
            CHECK(receptor->ops->NegotiateFormat(receptor, 1, nullptr, 0, nullptr, 0, 1, orders) == kErrGeneric);
            CHECK(receptor->ops->NegotiateFormat(receptor, 1, kinds, 0, nullptr, 0, 1, nullptr) == kErrGeneric);
            CHECK(receptor->ops->NegotiateFormat(receptor, -3, kinds, 0, nullptr, 0, 1, orders) == kErrGeneric);
            CHECK(receptor->ops->ReceptorReservedA(receptor, 12345) == kVekOk);
            CHECK(receptor->ops->ReceptorReservedB(receptor, -1) == kVekOk);
            return kVekOk;
        };
        VekResult result = kVekOk;
        // The source reports success without ever beginning an image. The write must still fail
        // and leave no bytes behind, so a source's kVekOk is not enough by itself.
        CHECK(fixture.Write(source, kDepth24, &result).empty());
        CHECK(result == kErrGeneric);
    }
}

TEST_CASE("BeginImage refuses, before writing anything, every pairing it has no conversion for") {
    struct Case {
        int32_t kind, componentBits;
        std::vector<int32_t> accepted;  // the depths that convert it
    };
    const std::vector<int32_t> all = {kDepth8, kDepth8RLE, kDepth16, kDepth24, kDepth32Alpha};
    const std::vector<int32_t> eightBit = {kDepth8, kDepth8RLE};
    // An empty list means that no depth takes the pairing. RGB needs exactly 8 bits per component,
    // while indices may have 1, 2, 4 or 8 but go only to the two 8-bit depths. The last two rows
    // use kinds outside the three named ones, one above and one below.
    const Case cases[] = {
        {kPixelRGB, 8, all},
        {kPixelRGB, 16, {}},
        {kPixelRGB, 0, {}},
        {kPixelRGBA, 8, {kDepth32Alpha}},  // below 32 bits the alpha would have nowhere to go
        {kPixelRGBA, 4, {}},
        {kPixelIndexed, 1, eightBit},
        {kPixelIndexed, 2, eightBit},
        {kPixelIndexed, 4, eightBit},
        {kPixelIndexed, 8, eightBit},
        {kPixelIndexed, 3, {}},
        {kPixelIndexed, 16, {}},
        {3, 8, {}},
        {-1, 8, {}},
    };
    for (const Case& c : cases) {
        // Every pairing meets every depth, 13 x 5 = 65 writes, each with a fixture of its own so
        // that no state carries over from a refusal.
        for (int32_t depth : all) {
            CAPTURE(c.kind);
            CAPTURE(c.componentBits);
            CAPTURE(depth);
            const bool accepted = std::find(c.accepted.begin(), c.accepted.end(), depth) != c.accepted.end();
            WriterFixture fixture;
            PixelSourceHost& source = fixture.Source(refhost::NoiseImage(kPixelRGB, 8, 4, 2, 1));
            // Kept outside the override so that the result of BeginImage itself can be checked
            // apart from that of the whole write.
            VekResult begin = kVekOk;
            // There is no NegotiateFormat call here, so acceptance rests on the announced image
            // and the output depth alone, and BeginImage must also work without an agreed order.
            source.pushOverride = [&](IVekReceptorPixels* receptor) {
                PixelImageInfo info = source.InfoFor(kPixelRGB);
                // Starts from a valid RGB description and changes only the kind and the component
                // bits, so that a refusal can be put down to these two.
                info.format.pixelKind = c.kind;
                info.format.componentBits = static_cast<int16_t>(c.componentBits);
                begin = receptor->ops->BeginImage(receptor, &info);
                return begin;
            };
            VekResult result = kVekOk;
            const Bytes bytes = fixture.Write(source, depth, &result);
            CHECK(begin == (accepted ? kVekOk : kErrGeneric));
            // Checks both directions: a refused image leaves the output empty, while an accepted
            // one has already written something in BeginImage, though no row follows.
            CHECK(bytes.empty() == !accepted);
        }
    }
}

namespace {

// Scripted producers: each step is a receptor call and the result it must get.
struct Step {
    enum Kind { kRow, kEnd } kind;
    // The row number handed to PutRow, which may lie outside 0 to 2 on purpose. It is ignored for
    // kEnd, where the scripts put 0.
    int32_t row;
    VekResult want;
};

// A 4 x 3 image: RGB, or 8-bit indices where the depth takes them (so that
// no dither, whose output depends on the rows before, is involved).
refhost::SourceImage ScriptImage(int32_t depth) {
    // The tests build this image more than once and compare the files byte for byte, so equal
    // arguments must give equal pixels.
    return refhost::NoiseImage(depth == kDepth8 || depth == kDepth8RLE ? kPixelIndexed : kPixelRGB, 8, 4, 3, 5);
}

// Negotiates `order`, begins the script image, then runs the steps.
void RunScript(WriterFixture& fixture, int32_t depth, int32_t order, const std::vector<Step>& steps,
               Bytes* bytes = nullptr) {
    PixelSourceHost& source = fixture.Source(ScriptImage(depth));
    // The image's own kind is the only one offered, so the depth must take it as it is; the
    // REQUIRE on the negotiation stops the test otherwise.
    const int32_t kind = source.image().kind;
    source.pushOverride = [&](IVekReceptorPixels* receptor) {
        int32_t kinds[1] = {kind};
        int32_t orders[1] = {order};
        PixelSize size = {3, 4};
        REQUIRE(receptor->ops->NegotiateFormat(receptor, 1, kinds, 1, &size, 0, 1, orders) == kVekOk);
        PixelImageInfo info = source.InfoFor(kind);
        REQUIRE(receptor->ops->BeginImage(receptor, &info) == kVekOk);
        VekResult last = kVekOk;
        for (const Step& step : steps) {
            CAPTURE(step.row);
            if (step.kind == Step::kRow) {
                // A row number out of range still gets real data, that of row 0, so the source is
                // never asked for a row it lacks and the number alone is what PutRow has to
                // refuse.
                const Bytes row = source.RowFor(kind, step.row < 0 || step.row > 2 ? 0 : step.row);
                last = receptor->ops->PutRow(receptor, step.row, row.data(), static_cast<int32_t>(row.size()));
            } else {
                last = receptor->ops->EndImage(receptor);
            }
            CHECK(last == step.want);
        }
        // The result of the last step becomes the source's own result, so a script that ends in a
        // refusal also reports a failure to the write.
        return last;
    };
    VekResult result = kErrGeneric;
    Bytes written = fixture.Write(source, depth, &result);
    if (bytes != nullptr) *bytes = written;
}

}  // namespace

TEST_CASE("rows come once each, in the agreed order; a wrong row changes nothing") {
    const Step::Kind R = Step::kRow, E = Step::kEnd;
    WriterFixture fixture;
    for (int32_t depth : {kDepth24, kDepth8RLE}) {
        CAPTURE(depth);
        // The reference file, made by the fixture from the same image without a script.
        const Bytes plain = fixture.Write(ScriptImage(depth), depth);
        Bytes scripted;
        // Bottom-up over three rows means 2, 1, 0. Rows 1 and 0 come too early, 3 does not exist,
        // and the second 2 is a repeat; none of them may move the receptor on, or the next right
        // row would fail. Once row 0 is in, further rows are refused, yet EndImage still succeeds.
        RunScript(fixture, depth, kRowsBottomUp,
                  {{R, 1, kErrGeneric},
                   {R, 0, kErrGeneric},
                   {R, 3, kErrGeneric},
                   {R, 2, kVekOk},
                   {R, 2, kErrGeneric},
                   {R, 1, kVekOk},
                   {R, 0, kVekOk},
                   {R, -1, kErrGeneric},
                   {R, 0, kErrGeneric},
                   {E, 0, kVekOk}},
                  &scripted);
        CHECK(scripted == plain);
    }
    Bytes topDown;
    RunScript(
        fixture, kDepth24, kRowsTopDown,
        {{R, 1, kErrGeneric}, {R, 0, kVekOk}, {R, 1, kVekOk}, {R, 2, kVekOk}, {R, 3, kErrGeneric}, {E, 0, kVekOk}},
        &topDown);
    // The order in which rows arrive must not show in the file: rows sent top-down give the same
    // bytes as the unscripted write.
    CHECK(topDown == fixture.Write(ScriptImage(kDepth24), kDepth24));
}

TEST_CASE("EndImage before every row has arrived fails, and the image takes nothing more") {
    const Step::Kind R = Step::kRow, E = Step::kEnd;
    for (int32_t depth : {kDepth24, kDepth8, kDepth8RLE}) {
        CAPTURE(depth);
        WriterFixture fixture;
        // Row 2 is the one due first, so its refusal shows that the failed EndImage closed the
        // image and not that the row was wrong. Ending it a second time fails as well.
        RunScript(fixture, depth, kRowsBottomUp, {{E, 0, kErrGeneric}, {R, 2, kErrGeneric}, {E, 0, kErrGeneric}});
        // The same with two of three rows stored: row 0 would have completed the image, but it
        // comes after the failed EndImage.
        RunScript(fixture, depth, kRowsBottomUp,
                  {{R, 2, kVekOk}, {R, 1, kVekOk}, {E, 0, kErrGeneric}, {R, 0, kErrGeneric}, {E, 0, kErrGeneric}});
    }
}

TEST_CASE("a row that cannot be stored ends the image") {
    const Step::Kind R = Step::kRow, E = Step::kEnd;
    // Differs from kErrGeneric, so the script can tell the stream's own error, passed on by
    // PutRow, from a refusal by the receptor.
    const VekResult code = VEK_RESULT(0x80047771u);
    for (int32_t depth : {kDepth24, kDepth8RLE}) {
        CAPTURE(depth);
        WriterFixture fixture;
        fixture.env.faults().Clear();
        // Headers take three writes at 8 bits and two otherwise; the second row's write fails.
        fixture.env.faults().FailAt(HostOp::Write, depth == kDepth24 ? 4 : 5, code);
        // Unlike a row out of order, a row that fails to store closes the image: row 0 is the next
        // one due and is still refused. The stream's code appears once, and later calls get
        // kErrGeneric.
        RunScript(fixture, depth, kRowsBottomUp,
                  {{R, 2, kVekOk}, {R, 1, code}, {R, 0, kErrGeneric}, {E, 0, kErrGeneric}});
    }
}

TEST_CASE("the receptor takes no image outside a write, and keeps the agreed order during one") {
    WriterFixture fixture;
    auto receptor = fixture.instance->Get<IVekReceptorPixels>(kIidVekReceptorPixels);
    REQUIRE(receptor);
    const refhost::SourceImage image = refhost::NoiseImage(kPixelRGB, 8, 4, 3, 5);
    PixelSourceHost& source = fixture.Source(image);
    const PixelImageInfo info = source.InfoFor(kPixelRGB);
    const Bytes row = source.RowFor(kPixelRGB, 2);
    // The description and the row are valid, so these three refusals come only from there being no
    // write in progress.
    CHECK(receptor->ops->BeginImage(receptor.get(), &info) == kErrGeneric);
    CHECK(receptor->ops->PutRow(receptor.get(), 2, row.data(), 12) == kErrGeneric);
    CHECK(receptor->ops->EndImage(receptor.get()) == kErrGeneric);

    // The receptor the write hands out, driven by a source that pushes as usual.
    PixelSourceHost& pusher = fixture.Source(image);
    IVekReceptorPixels* bound = nullptr;
    source.pushOverride = [&](IVekReceptorPixels* handed) {
        bound = handed;
        return pusher.PushPixels(handed, &kIidVekReceptorPixels);
    };
    // All three start as success, so if the hook never ran the checks for kErrGeneric below would
    // fail.
    VekResult renegotiated = kVekOk, nullRow = kVekOk, other = kVekOk;
    pusher.beforeCall = [&](int call) {
        // Acts once, before the call that pusher numbers 3, so the intrusions fall in the middle
        // of an ordinary push.
        if (call != 3) return;
        int32_t kinds[1] = {kPixelRGB};
        int32_t orders[1] = {kRowsTopDown};
        renegotiated = bound->ops->NegotiateFormat(bound, 1, kinds, 0, nullptr, 0, 1, orders);
        // The length is right for a row, which leaves the null pointer and the row number as
        // grounds for refusal.
        nullRow = bound->ops->PutRow(bound, 1, nullptr, 12);
        // Another receptor of the same instance feeds no write.
        other = receptor->ops->PutRow(receptor.get(), 1, row.data(), 12);
    };
    VekResult result = kErrGeneric;
    const Bytes bytes = fixture.Write(source, kDepth24, &result);
    CHECK(result == kVekOk);
    CHECK(renegotiated == kErrGeneric);
    CHECK(nullRow == kErrGeneric);
    CHECK(other == kErrGeneric);
    // None of the refused calls may leave a trace: the file equals one written from the same image
    // without them.
    CHECK(bytes == fixture.Write(image, kDepth24));
    // The end of a write does not open up the separate receptor either; it refuses just as it did
    // before.
    CHECK(receptor->ops->BeginImage(receptor.get(), &info) == kErrGeneric);
}
