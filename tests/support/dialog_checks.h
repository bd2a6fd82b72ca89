// What the dialog tests read back through the writer: the export options a
// list holds or GetExportOptions reports, and two options dialogs open at
// once, each on a thread and host session of its own (the first user moves
// from 8-bit to 32-bit with alpha and presses OK, the second from 16-bit to
// 8-bit compressed and cancels, after the first dialog is over).
#pragma once

#include "refhost/image_export.h"
#include "refhost/property_list_host.h"
#include "resources/options_dialog_ids.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>

namespace testing {

// Both export option properties of a list; none when either is missing.
inline std::optional<refhost::DepthProperties> ListedOptions(HostPropertyList* list) {
    if (list == nullptr) return std::nullopt;
    auto* props = refhost::PropertyListHost::From(list);
    auto bits = props->Int(kPropKeyBitsPerPixel), compression = props->Int(kPropKeyCompression);
    if (!bits || !compression) return std::nullopt;
    return refhost::DepthProperties{*bits, *compression};
}

// The writer's options as GetExportOptions lists them.
inline std::optional<refhost::DepthProperties> CurrentOptions(IVekWriter* writer) {
    HostPropertyList* list = nullptr;
    if (writer->ops->GetExportOptions(writer, &list) != kVekOk) {
        if (list != nullptr) list->ops->Release(list);
        return std::nullopt;
    }
    auto options = ListedOptions(list);
    list->ops->Release(list);
    return options;
}

inline std::string Describe(const std::optional<refhost::DepthProperties>& options) {
    if (!options) return "none";
    return std::to_string(options->bits) + " bits, compression " + std::to_string(options->compression);
}

// A failed check, saying what was there, unless `have` holds the options of `depth`.
inline void CheckOptions(const std::optional<refhost::DepthProperties>& have, int32_t depth) {
    const refhost::DepthProperties want = refhost::PropertiesOf(depth);
    CHECK_MESSAGE((have && have->bits == want.bits && have->compression == want.compression),
                  "have " << Describe(have) << ", want " << Describe(want));
}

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
        std::optional<refhost::DepthProperties> current;  // GetExportOptions afterwards
        std::optional<refhost::DepthProperties> listed;   // what the dialog wrote into its list
        std::string report;                               // the thread's host session, out of balance
    };
};

inline void CheckTwoDialogsApart(const TwoDialogs::Outcome& first, const TwoDialogs::Outcome& second) {
    CHECK(first.result == kVekOk);
    CheckOptions(first.current, kDepth32Alpha);
    CheckOptions(first.listed, kDepth32Alpha);
    CHECK(second.result == kErrCancelled);
    CheckOptions(second.current, kDepth16);
    CHECK_MESSAGE(!second.listed, "have " << Describe(second.listed) << ", want none");
    CHECK_MESSAGE(first.report.empty(), first.report);
    CHECK_MESSAGE(second.report.empty(), second.report);
}

}  // namespace testing
