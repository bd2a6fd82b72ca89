// Two options dialogs open at once, each on a thread and host session of its
// own: the first user moves from 8-bit to 32-bit with alpha and presses OK,
// the second from 16-bit to 8-bit compressed and cancels. What each thread
// saw afterwards, and the check that neither choice leaked into the other.
#pragma once

#include "host/codec_interfaces.h"
#include "resources/options_dialog_ids.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>

namespace testing {

struct TwoDialogs {
    struct Side {
        int32_t start;
        int32_t radio;   // clicked once both dialogs are open
        int32_t button;  // pressed once both users have clicked
    };
    static constexpr Side kFirst{kDepth8, BMP_ID_DEPTH_32ALPHA, BMP_ID_OK};
    static constexpr Side kSecond{kDepth16, BMP_ID_DEPTH_8RLE, BMP_ID_CANCEL};

    struct Outcome {
        VekResult result = kErrGeneric;
        int32_t depth = -1;                // the instance's outputDepth afterwards
        std::optional<int32_t> bits;      // "PixelFormat_BitsPerPixel" in the list, if written
        std::string report;               // the thread's host session, out of balance
    };
};

inline void CheckTwoDialogsApart(const TwoDialogs::Outcome& first, const TwoDialogs::Outcome& second) {
    CHECK(first.result == kVekOk);
    CHECK_MESSAGE(first.depth == kDepth32Alpha, "have " << first.depth << ", want " << kDepth32Alpha);
    CHECK(first.bits == 32);
    CHECK(second.result == kErrCancelled);
    CHECK_MESSAGE(second.depth == kDepth16, "have " << second.depth << ", want " << kDepth16);
    CHECK(second.bits == std::nullopt);
    CHECK_MESSAGE(first.report.empty(), first.report);
    CHECK_MESSAGE(second.report.empty(), second.report);
}

}  // namespace testing
