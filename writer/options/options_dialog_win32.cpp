// EditExportOptions on Windows, 32- or 64-bit: the dialog template comes from the
// module's resources and runs as a modal Win32 dialog.
#include "writer/options/dialog_platform.h"
#include "writer/options/options_dialog.h"

#include <windows.h>

namespace bmp {
namespace {

class Win32DialogWindow final : public DialogWindow {
public:
    explicit Win32DialogWindow(HWND dialog) : dialog_(dialog) {}

    void CheckRadio(int32_t first, int32_t last, int32_t id) override { CheckRadioButton(dialog_, first, last, id); }
    bool IsChecked(int32_t id) override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    void End(int32_t result) override { EndDialog(dialog_, result); }
    ScreenRect Rect() override { return RectOf(dialog_); }
    bool OwnerRect(ScreenRect* rect) override {
        HWND owner = GetWindow(dialog_, GW_OWNER);
        if (owner == nullptr) return false;
        *rect = RectOf(owner);
        return true;
    }
    // The screen's size in pixels, from the dialog's device context.
    ScreenSize Screen() override {
        HDC dc = GetDC(dialog_);
        ScreenSize size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        ReleaseDC(dialog_, dc);
        return size;
    }
    void MoveTo(int32_t x, int32_t y) override {
        SetWindowPos(dialog_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

private:
    static ScreenRect RectOf(HWND window) {
        RECT rect{0, 0, 0, 0};
        GetWindowRect(window, &rect);
        return {rect.left, rect.top, rect.right, rect.bottom};
    }

    HWND dialog_;
};

// The events of each dialog travel in its WM_INITDIALOG parameter and are
// kept in the dialog's own user word, so every open dialog finds its own.
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            Win32DialogWindow window(dialog);
            reinterpret_cast<DialogEvents*>(lParam)->Opened(window);
            return TRUE;
        }
        auto* events = reinterpret_cast<DialogEvents*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (events == nullptr || message != WM_COMMAND) return FALSE;
        Win32DialogWindow window(dialog);
        return events->Command(window, LOWORD(wParam)) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;  // nothing escapes into the system's dialog manager
    }
}

class Win32DialogPlatform final : public DialogPlatform {
public:
    int32_t RunModal(void* resourceModule, int32_t templateId, void* ownerWindow, DialogEvents& events) override {
        INT_PTR result =
            DialogBoxParamA(static_cast<HINSTANCE>(resourceModule), MAKEINTRESOURCEA(templateId),
                            static_cast<HWND>(ownerWindow), &OptionsDialogProc, reinterpret_cast<LPARAM>(&events));
        return static_cast<int32_t>(result);
    }
};

}  // namespace

VekResult EditExportOptions(HostObject* owner, void* ownerWindow, HostPropertyList** list) {
    Win32DialogPlatform platform;
    return RunOptionsDialog(platform, owner, ownerWindow, list);
}

}  // namespace bmp
