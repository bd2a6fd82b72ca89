// A strict pixel receptor of the host: it agrees a kind and a row order with
// the producer, assembles the image in memory (rows top-down) and records as
// misuse, in the ledger, every break of the protocol it sees: a call out of
// order, a missing or repeated row index, a row after a failure it answered,
// EndImage before the last row, an announcement or row whose sizes, padding
// or reserved fields are not as the protocol says. A plan makes it prefer a
// kind or an order, answer what was not offered, or fail any call.
#pragma once

#include "pixels/pixel_receptor.h"
#include "refhost/host_object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace refhost {

// An image as a receptor assembled it: `height` rows top-down, each of
// rowBytes() bytes (the row's pixels, no padding); for indexed images the
// palette as 256 red-green-blue triples.
struct Image {
    int32_t kind = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;
    int32_t componentBits = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;

    size_t rowBytes() const {
        return static_cast<size_t>((int64_t{componentBits} * width + 7) / 8 * components);
    }
    const uint8_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
};

// An indexed image as red-green-blue bytes through its palette; other
// kinds as they are.
Image ToRGB(const Image& image);

enum class ReceptorCall { kNone, kNegotiateFormat, kBeginImage, kPutRow, kEndImage };

struct ReceptorPlan {
    // Taken when offered; otherwise the first offered (-1: always the first).
    int32_t preferKind = -1;
    int32_t preferOrder = -1;
    // Answers that break the protocol, written over the choice.
    std::optional<int32_t> answerKind;
    std::optional<int32_t> answerOrder;
    std::optional<PixelSize> answerSize;
    // One call answered with failCode: the call, and for PutRow which one (from 1).
    ReceptorCall failAt = ReceptorCall::kNone;
    uint32_t failAtRow = 1;
    VekResult failCode = kErrGeneric;
    // Assemble the image, or only check the rows. An image of more bytes
    // than maxImageBytes is refused at BeginImage with kErrOutOfMemory.
    bool keepPixels = true;
    uint64_t maxImageBytes = uint64_t{1} << 28;
    // An image of more pixels (width x height) is refused at BeginImage with
    // kErrOutOfMemory, kept or not, and the reason kept in refusal(): every
    // row is a call, and a small file may claim 2^48 pixels.
    uint64_t maxPixels = kDefaultMaxPixels;
    static constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 30;
    // The same for an image of more rows, whatever its width (one 0 pixels
    // wide has no pixels, but still a call a row).
    int64_t maxImageRows = INT64_MAX;
    // Asked at BeginImage, once kind, size and order are known: whether to
    // assemble the image (keepPixels stands when this is not set).
    std::function<bool(const PixelImageInfo& info, int32_t order)> keepPixelsFor;
    // Given each accepted row's pixels (without padding) as it comes; false
    // answers the row kErrGeneric, as a host that could not use it.
    std::function<bool(int32_t rowIndex, const uint8_t* pixels)> takeRow;
    // Told after each accepted row: rows received so far, and the height.
    std::function<void(int64_t rows, int32_t height)> onRow;
    // Asked before each row is taken: true answers it kErrCancelled, as a
    // host whose user stopped the read.
    std::function<bool()> stopRequested;
};

class PixelReceptorHost : public HostObjectBase {
public:
    // The host keeps its own reference for the environment's life; `target`,
    // when given, receives the image (its buffer is reused).
    PixelReceptorHost(Environment& env, ReceptorPlan plan = {}, Image* target = nullptr);
    IVekReceptorPixels* get() { return &facet_.iface; }

    VekResult NegotiateFormat(int32_t kindCount, int32_t* kinds, int32_t sizeCount, PixelSize* sizes,
                              int32_t reserved, int32_t orderCount, int32_t* orders);
    VekResult BeginImage(const PixelImageInfo* info);
    VekResult PutRow(int32_t rowIndex, const uint8_t* pixels, int32_t byteCount);
    VekResult EndImage();
    void ReservedCall(const char* slot);

    // What the producer offered, announced and delivered.
    const std::vector<int32_t>& offeredKinds() const { return offeredKinds_; }
    const std::vector<int32_t>& offeredOrders() const { return offeredOrders_; }
    const std::vector<PixelSize>& offeredSizes() const { return offeredSizes_; }
    int32_t offeredReserved() const { return offeredReserved_; }
    const std::optional<PixelImageInfo>& announced() const { return announced_; }
    int32_t agreedOrder() const { return agreedOrder_; }
    // Indices in the order received (the first 4096).
    const std::vector<int32_t>& rowIndices() const { return rowIndices_; }
    int64_t rowsReceived() const { return rowsReceived_; }
    bool ended() const { return ended_; }
    // Why the receptor refused the image at BeginImage; empty otherwise.
    const std::string& refusal() const { return refusal_; }
    const Image& image() const { return *image_; }

private:
    enum class Phase { kNegotiate, kBegin, kRows, kEnded, kFailed };
    bool Fails(ReceptorCall call);
    bool InPhase(Phase wanted, const char* call);
    void CheckAnnouncement(const PixelImageInfo& info);

    Facet<IVekReceptorPixels> facet_;
    ReceptorPlan plan_;
    bool keepPixels_ = true;  // as decided at BeginImage
    Image ownImage_;
    Image* image_;
    Phase phase_ = Phase::kNegotiate;
    std::vector<int32_t> offeredKinds_, offeredOrders_;
    std::vector<PixelSize> offeredSizes_;
    int32_t offeredReserved_ = 0;
    int32_t agreedKind_ = -1, agreedOrder_ = -1;
    PixelSize agreedSize_{0, 0};
    std::optional<PixelImageInfo> announced_;
    int32_t nextRow_ = 0, rowStep_ = 1;
    int64_t rowsReceived_ = 0;
    std::vector<int32_t> rowIndices_;
    uint32_t putCalls_ = 0;
    bool ended_ = false;
    std::string refusal_;
};

}  // namespace refhost
