// The options dialog's behaviour, apart from any window system: which radio
// button starts checked, which depth the checked buttons mean on OK, and
// where the dialog is placed.
#pragma once

#include "writer/options/dialog_platform.h"

namespace bmp {

// The radio button of an output depth; a value outside kDepth8..kDepth32Alpha
// gives the 24-bit button.
int32_t RadioForDepth(int32_t depth);

// The depth the user chose: the depth of the first checked button, in depth
// order (8-bit, 8-bit compressed, 16-bit, 24-bit, 32-bit); 24-bit when none
// is checked.
int32_t DepthFromCheckedRadios(DialogWindow& dialog);

// The top-left corner that centres a dialog of `dialog`'s size on `owner`,
// the halves truncated toward zero, then clamped once on each axis: a
// negative coordinate becomes 0, else one that would carry the far edge past
// the screen puts that edge on the screen's edge (so a dialog wider than the
// screen starts left of it).
struct ScreenPoint {
    int32_t x;
    int32_t y;
};
ScreenPoint CenteredOrigin(const ScreenRect& dialog, const ScreenRect& owner, ScreenSize screen);

// Moves the dialog to the centre of its owner, or of the screen when it has
// no owner, kept on the screen as CenteredOrigin says. Without a screen size
// the dialog is not moved.
void CenterOnOwner(DialogWindow& dialog);

// One run of the dialog. The choice lives here, one per dialog, so that two
// dialogs open at once (on two threads, or one opened from inside another's
// modal loop) never see each other's selection.
class OptionsDialog final : public DialogEvents {
public:
    explicit OptionsDialog(int32_t depth) : choice_(depth) {}

    // The depth the dialog started from until OK is pressed, then the choice.
    int32_t choice() const { return choice_; }
    // True once OK ended the dialog.
    bool confirmed() const { return confirmed_; }

    // Checks the radio button of the starting depth and centres the dialog.
    void Opened(DialogWindow& dialog) override;
    // OK takes the checked depth and ends with 0; Cancel (also Escape and the
    // close box) ends with 1 and keeps the starting depth; nothing else is handled.
    bool Command(DialogWindow& dialog, int32_t id) override;

private:
    int32_t choice_;
    bool confirmed_ = false;
};

}  // namespace bmp
