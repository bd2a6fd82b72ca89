// The window system as the options dialog sees it: a platform that runs a
// modal dialog from a template and tells the dialog's logic when it opens and
// when a control is used, and the few things the logic does to the open
// window. The logic (writer/options_dialog_logic.h) knows nothing else of
// the platform, so it runs the same on Win32, in a host's own toolkit and
// under a test's scripted user.
#pragma once

#include <cstdint>

namespace bmp {

// Screen pixels; right and bottom are exclusive.
struct ScreenRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct ScreenSize {
    int32_t width;
    int32_t height;
};

// One open dialog. Valid only inside the events of its own run.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    // Checks radio button `id` and clears the others of first..last.
    virtual void CheckRadio(int32_t first, int32_t last, int32_t id) = 0;
    virtual bool IsChecked(int32_t id) = 0;
    // The run ends with `result` once the current event returns.
    virtual void End(int32_t result) = 0;
    virtual ScreenRect Rect() = 0;
    // The owner window's rectangle into *rect; false when there is no owner.
    virtual bool OwnerRect(ScreenRect* rect) = 0;
    virtual ScreenSize Screen() = 0;
    // Moves the top-left corner; the size stays.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
};

// What a dialog does; the platform calls it on the thread of RunModal.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    virtual void Opened(DialogWindow& dialog) = 0;
    // A command from control `id`; true when handled.
    virtual bool Command(DialogWindow& dialog, int32_t id) = 0;
};

class DialogPlatform {
public:
    virtual ~DialogPlatform() = default;
    // Shows template `templateId` of resourceModule modally over ownerWindow
    // (a native handle or null) and returns when the events end it: the
    // value given to End, or -1 when it cannot be shown.
    virtual int32_t RunModal(void* resourceModule, int32_t templateId, void* ownerWindow, DialogEvents& events) = 0;
};

}  // namespace bmp
