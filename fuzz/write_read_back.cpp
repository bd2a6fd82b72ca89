/*
 * Runs one export through the module's writer and judges the bytes by reading them back with the
 * same module. WriteAndReadBack sets up the host side, and Export and WriteToMemory drive the
 * writer. The kind and row order the source agreed on then travel in a Delivery to CheckReadBack,
 * which needs them to work out the expected pixels. A failed write comes back as a result for the
 * caller to judge, while a refused instance, writer or depth, an unbalanced ledger or a wrong file
 * ends the run through Fail.
 */
#include "fuzz/write_read_back.h"

#include "fuzz/fuzz_checks.h"
#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/read_bmp.h"
#include "tests/support/dither_reference.h"
#include "writer/dither/palette332.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fuzz {
namespace {

using refhost::Rgba;
using refhost::SourceImage;

// Clears the plan first, so it holds exactly the rules given, and an empty list leaves no faults
// at all.
void Arm(refhost::FaultPlan& plan, const std::vector<FaultRule>& rules) {
    plan.Clear();
    for (const FaultRule& rule : rules) {
        switch (rule.how) {
            case FaultRule::kFailAt: plan.FailAt(rule.op, rule.call, rule.code); break;
            case FaultRule::kFailFrom: plan.FailFrom(rule.op, rule.call, rule.code); break;
            case FaultRule::kShortAt: plan.ShortAt(rule.op, rule.call, rule.limit); break;
        }
    }
}

// The host's side of WriteToStream on a memory stream, the faults armed
// only while the writer runs.
VekResult WriteToMemory(refhost::Environment& env, IVekWriter* writer, const refhost::MemoryFilePtr& file,
                        const WriteCase& write) {
    refhost::StreamHost& stream = env.NewMemoryStream(file);
    VekResult result = stream.Open(kStreamWrite, kStreamOpenFlag);
    // Opening and positioning happen before the faults are armed, so no rule of the case can hit
    // them; if either fails, the writer is not called and that code is returned.
    if (result == kVekOk) result = stream.SetPosition(write.startAt);
    if (result == kVekOk) {
        stream.AddRef();  // the reference WriteToStream takes over
        Arm(env.faults(), write.faults);
        result = writer->ops->WriteToStream(writer, stream.get());
        // Disarmed before the host's own Close below, which a rule for Close would otherwise be
        // able to hit.
        env.faults().Clear();
    }
    stream.Close();
    stream.Release();
    return result;
}

// Setup runs before any fault of the case is armed, so a failure there aborts instead of being
// returned. The writer and then the instance are destroyed on return, before the caller releases
// the source and checks the ledger.
VekResult Export(refhost::Environment& env, refhost::PixelSourceHost& source, const WriteCase& write,
                 const refhost::MemoryFilePtr& file) {
    refhost::Instance instance(env);
    if (instance.initResult() != kVekOk) Fail("no instance", std::to_string(instance.initResult()));
    auto writer = instance.Get<IVekWriter>(kIidVekWriter);
    if (!writer) Fail("no writer");
    const VekResult set = refhost::SetOutputDepth(env, writer.get(), write.depth);
    if (set != kVekOk) Fail("the output depth is refused", std::to_string(set));
    writer->ops->SetPixelSource(writer.get(), source.get());
    return WriteToMemory(env, writer.get(), file, write);
}

// What the source delivered: the kind and the row order it agreed with the writer.
struct Delivery {
    // Both are overwritten with the source's agreed values after the export, whether or not it
    // succeeded.
    int32_t kind = -1;
    int32_t order = -1;
};

// Indices are packed with the leftmost pixel in the highest bits. With 2 bits and x = 5 the pixel
// starts at bit 10: byte 1, bit 2 within it, so the shift is 8 - 2 - 2 = 4 and the mask is 3.
uint32_t IndexOf(const refhost::Image& image, int32_t x, int32_t y) {
    const int64_t bit = int64_t{x} * image.componentBits;
    const int shift = 8 - image.componentBits - static_cast<int>(bit % 8);
    return (image.row(y)[bit / 8] >> shift) & ((1u << image.componentBits) - 1);
}

Rgba ColourOf(const refhost::Image& image, int32_t x, int32_t y) {
    if (image.kind == kPixelIndexed) {
        // The read image's palette has three bytes an entry and no alpha, so indexed pixels count
        // as opaque.
        const uint8_t* entry = &image.palette[3 * IndexOf(image, x, y)];
        return {entry[0], entry[1], entry[2], 255};
    }
    const uint8_t* p = image.row(y) + static_cast<size_t>(x) * static_cast<size_t>(image.components);
    return {p[0], p[1], p[2], image.components == 4 ? p[3] : uint8_t{255}};
}

std::string List(const std::vector<int32_t>& values) {
    std::string text = "{";
    // The text is longer than its opening brace only after the first value, which keeps a comma
    // from leading the list; no values give "{}".
    for (int32_t value : values) text += (text.size() > 1 ? ", " : "") + std::to_string(value);
    return text + "}";
}

// Checks that concern the whole file pass 0, 0, so the position means something only for a pixel
// mismatch.
std::string Where(const WriteCase& write, int32_t x, int32_t y) {
    return Describe(write) + ", at x " + std::to_string(x) + ", y " + std::to_string(y);
}

// The 3-3-2 indices the dither gives `image`, its rows taken in the order
// they were delivered: each row's output depends on where the previous row
// left the generator.
std::vector<uint8_t> DitheredIndices(const SourceImage& image, int32_t order) {
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint8_t> indices(width * static_cast<size_t>(image.height));
    std::vector<uint8_t> rgb(3 * width);
    bmp::DitherGenerator generator;
    for (int32_t i = 0; i < image.height; ++i) {
        // Rows are dithered in delivery order but stored by their place in the image: of 3 rows
        // delivered bottom-up, the first one handled is y = 2.
        const int32_t y = order == kRowsBottomUp ? image.height - 1 - i : i;
        for (int32_t x = 0; x < image.width; ++x) {
            const Rgba c = image.ColourAt(x, y);
            for (size_t k = 0; k < 3; ++k) rgb[3 * static_cast<size_t>(x) + k] = c[k];
        }
        testing::DitherRowPlain(generator, indices.data() + width * static_cast<size_t>(y), rgb.data(), image.width, y);
    }
    return indices;
}

// The source's indices, one byte each, top row first.
std::vector<uint8_t> SourceIndices(const SourceImage& image) {
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint8_t> indices(width * static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* out = indices.data() + width * static_cast<size_t>(y);
        if (image.indexBits == 8) {
            // At 8 bits a row already holds one byte an index, so its first width bytes are the
            // answer; smaller indices are unpacked below.
            std::memcpy(out, image.row(y), width);
            continue;
        }
        for (int32_t x = 0; x < image.width; ++x) out[x] = static_cast<uint8_t>(image.IndexAt(x, y));
    }
    return indices;
}

// Goes from the last byte down, so the first byte ends up lowest: 18 00 in hex gives 0x0018, or
// 24. Count may be at most 4, and the caller must have checked that the bytes exist.
uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = count; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void CheckFileHeader(const std::vector<uint8_t>& file, const WriteCase& write) {
    // A 14-byte file header and a 40-byte info header; passing this also keeps the fixed offsets
    // read below within the file.
    if (file.size() < 54) Fail("a successful write left a file of less than 54 bytes", Where(write, 0, 0));
    const refhost::DepthProperties want = refhost::PropertiesOf(write.depth);
    const uint32_t bits = LittleEndian(file, 28, 2);
    if (bits != static_cast<uint32_t>(want.bits))
        Fail("the file has another bit count", std::to_string(bits) + "; " + Where(write, 0, 0));
    const uint32_t compression = LittleEndian(file, 30, 4);
    // Compression must be 1 (RLE8) for the RLE8 depth and 0 for other 8-bit files; at other bit
    // counts the value is not judged.
    if (write.depth == kDepth8RLE ? compression != 1 : (bits == 8 && compression != 0))
        Fail("the file has another compression", std::to_string(compression) + "; " + Where(write, 0, 0));
}

void CheckReadBack(const refhost::Image& read, const WriteCase& write, const Delivery& delivered) {
    const SourceImage& image = write.image;
    // Comes first because the loops below run over the source's width and height while indexing
    // the image read back.
    if (read.width != image.width || read.height != image.height)
        Fail("the file reads back at another size",
             std::to_string(read.width) + "x" + std::to_string(read.height) + "; " + Where(write, 0, 0));
    const bool indexedDepth = write.depth == kDepth8 || write.depth == kDepth8RLE;
    if (!indexedDepth) {
        // Compared with what the depth can keep of the source colour, not with the source colour
        // itself. Whether alpha reached the writer depends on the kind delivered, so an RGBA image
        // handed over as RGB is expected without it.
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                if (ColourOf(read, x, y) !=
                    refhost::WrittenColour(image.ColourAt(x, y), write.depth, delivered.kind == kPixelRGBA))
                    Fail("a pixel reads back in another colour", Where(write, x, y));
        return;
    }
    // The row comparison below relies on one byte an index.
    if (read.kind != kPixelIndexed || read.componentBits != 8)
        Fail("an 8-bit file does not read back as 8-bit indices", Where(write, 0, 0));
    // Indices are kept as they are; colours are dithered to the 3-3-2 palette.
    const bool dithered = delivered.kind != kPixelIndexed;
    // Decided by the kind delivered, not the kind of the source image: an indexed image that was
    // handed over as RGB is dithered too.
    const std::vector<uint8_t> want = dithered ? DitheredIndices(image, delivered.order) : SourceIndices(image);
    const size_t width = static_cast<size_t>(image.width);
    bool used[256] = {};
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* have = read.row(y);
        const uint8_t* wanted = want.data() + width * static_cast<size_t>(y);
        // Marked before the matching row is skipped, so that the palette check below knows the
        // indices of every row.
        for (size_t x = 0; x < width; ++x) used[wanted[x]] = true;
        if (std::memcmp(have, wanted, width) == 0) continue;
        // The rows are known to differ, so the search stops within the width.
        size_t x = 0;
        while (have[x] == wanted[x]) ++x;
        Fail("a pixel reads back with another index", std::to_string(have[x]) + " for " + std::to_string(wanted[x]) +
                                                          "; " + Where(write, static_cast<int32_t>(x), y));
    }
    // Only entries that some pixel uses are compared; the others may hold anything.
    for (uint32_t i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        const uint8_t* entry = &read.palette[3 * i];
        const Rgba colour = {entry[0], entry[1], entry[2], 255};
        // Alpha is set to 255 on both sides, so the alpha of a source palette entry plays no part.
        const Rgba wantColour = dithered ? Rgba{bmp::Red332(i), bmp::Green332(i), bmp::Blue332(i), 255}
                                         : Rgba{image.palette[i][0], image.palette[i][1], image.palette[i][2], 255};
        if (colour != wantColour)
            Fail("a palette entry reads back in another colour", std::to_string(i) + "; " + Where(write, 0, 0));
    }
}

}  // namespace

// Empty lists of kinds or orders print as "{}" and mean that the source kept its own offer. A rule
// that shortens call 3 to 100 ends in "#3 short 100".
std::string Describe(const WriteCase& write) {
    const SourceImage& image = write.image;
    std::string text = "source kind " + std::to_string(image.kind) + " of " + std::to_string(image.indexBits) +
                       " bits, " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", depth " +
                       std::to_string(write.depth) + ", kinds offered " + List(write.offeredKinds) +
                       ", orders offered " + List(write.offeredOrders) + ", at " + std::to_string(write.startAt) +
                       ", faults";
    for (const FaultRule& rule : write.faults)
        text += std::string(" ") + refhost::HostOpName(rule.op) + "#" + std::to_string(rule.call) +
                (rule.how == FaultRule::kShortAt ? " short " + std::to_string(rule.limit)
                                                 : (rule.how == FaultRule::kFailFrom ? " fails on" : " fails"));
    return text;
}

WriteOutcome WriteAndReadBack(const refhost::ModuleLibrary& module, const WriteCase& write) {
    WriteOutcome outcome;
    // The host's bytes before the file, which the writer must leave alone.
    const std::vector<uint8_t> before(static_cast<size_t>(write.startAt), 0xA5);
    const refhost::MemoryFilePtr file = refhost::MakeMemoryFile(before);
    Delivery delivered;
    {
        refhost::Environment env(module);
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(write.image);
        if (!write.offeredKinds.empty()) source.offeredKinds = write.offeredKinds;
        if (!write.offeredOrders.empty()) source.offeredOrders = write.offeredOrders;
        outcome.result = Export(env, source, write, file);
        delivered = {source.agreedKind, source.agreedOrder};
        // Released before the ledger is examined, so that this function's own reference is not
        // still out.
        source.Release();
        RequireBalanced(env, outcome.result == kVekOk ? "a write" : "a failed write");
    }
    // Also checked after a failed write; the size is tested first so that the comparison cannot
    // run past a shortened file.
    if (file->bytes.size() < before.size() || !std::equal(before.begin(), before.end(), file->bytes.begin()))
        Fail("the writer changed bytes before the start of its file", Describe(write));
    // Drops the host's prefix, so header offsets count from the file's own first byte: 100 bytes
    // with a start at 10 leave 90. After a failed write this is whatever had been written.
    outcome.file.assign(file->bytes.begin() + write.startAt, file->bytes.end());
    if (outcome.result != kVekOk) return outcome;

    CheckFileHeader(outcome.file, write);
    // A fresh environment, in which no faults are armed, so a failed read here is held against the
    // written file.
    refhost::Environment env(module);
    refhost::ReceptorPlan plan;
    // Indices are asked for at the 8-bit depths, because those are compared index by index; RGBA
    // elsewhere, so that alpha can be compared as well.
    plan.preferKind = write.depth == kDepth8 || write.depth == kDepth8RLE ? kPixelIndexed : kPixelRGBA;
    const refhost::ReadOutcome read = refhost::ReadBmp(env, refhost::MakeMemoryFile(outcome.file), plan);
    if (read.result != kVekOk)
        Fail("a written file does not read back", "result " + std::to_string(read.result) + "; " + Where(write, 0, 0));
    RequireBalanced(env, "reading a written file");
    CheckReadBack(read.image, write, delivered);
    return outcome;
}

}  // namespace fuzz
