/*
 * Decides what the depth dialog shows and what its buttons mean, reaching the window only through
 * DialogWindow. Opened turns the starting depth into a checked radio button and places the window;
 * on OK, Command maps the checked button back to a depth through the same table.
 */
#include "writer/options/options_dialog_logic.h"

#include "host/codec_interfaces.h"
#include "writer/output_depths.h"
#include "resources/options_dialog_ids.h"

namespace bmp {
namespace {

// One axis of CenteredOrigin.
int32_t CenteredOnAxis(int32_t ownerStart, int32_t ownerLength, int32_t length, int32_t screenLength) {
    // An owner starting at 100 with length 400 and a dialog of 300 give 100 + 50 = 150. On a
    // screen of 400 the far edge, 450, is too far, so the result is 400 - 300 = 100.
    int32_t start = ownerStart + (ownerLength - length) / 2;
    if (start < 0) return 0;
    if (start + length > screenLength) return screenLength - length;
    return start;
}

}  // namespace

int32_t RadioForDepth(int32_t depth) { return DepthFacts(depth).dialogRadio; }

int32_t DepthFromCheckedRadios(DialogWindow& dialog) {
    for (const DepthRow* row = DepthRowsBegin(); row != DepthRowsEnd(); ++row)
        if (dialog.IsChecked(row->dialogRadio)) return row->depth;
    return kDepth24;
}

ScreenPoint CenteredOrigin(const ScreenRect& dialog, const ScreenRect& owner, ScreenSize screen) {
    return {CenteredOnAxis(owner.left, owner.width(), dialog.width(), screen.width),
            CenteredOnAxis(owner.top, owner.height(), dialog.height(), screen.height)};
}

void CenterOnOwner(DialogWindow& dialog) {
    ScreenSize screen = dialog.Screen();
    // A screen of no size (a host that cannot tell) would push the dialog off
    // it; the dialog then stays where the platform put it.
    if (screen.width <= 0 || screen.height <= 0) return;
    ScreenRect owner{};
    if (!dialog.OwnerRect(&owner)) owner = {0, 0, screen.width, screen.height};  // the screen stands in
    ScreenPoint origin = CenteredOrigin(dialog.Rect(), owner, screen);
    dialog.MoveTo(origin.x, origin.y);
}

void OptionsDialog::Opened(DialogWindow& dialog) {
    dialog.CheckRadio(BMP_ID_DEPTH_FIRST, BMP_ID_DEPTH_LAST, RadioForDepth(choice_));
    CenterOnOwner(dialog);
}

bool OptionsDialog::Command(DialogWindow& dialog, int32_t id) {
    switch (id) {
        case BMP_ID_OK:
            // The buttons are read before End, while the window is still valid.
            choice_ = DepthFromCheckedRadios(dialog);
            confirmed_ = true;
            dialog.End(0);
            return true;
        case BMP_ID_CANCEL:
            // choice_ and confirmed_ are left alone, so the caller finds the starting depth and no
            // consent.
            dialog.End(1);
            return true;
        default:
            return false;
    }
}

}  // namespace bmp
