/*
 * Lets a host's dialog service run a dialog whose behaviour lives in a DialogEvents. RunModal
 * gives the host a table of plain functions; when the host calls one, it recovers the C++ events
 * from the table's address, wraps the host's dialog pointer in a short-lived HostDialogWindow and
 * forwards the event. What the logic then asks of that window goes back to the same service.
 */
#include "writer/options/host_dialog_platform.h"

#include "frame/abi_guard.h"

namespace bmp {
namespace {

// The open dialog as the host names it.
class HostDialogWindow final : public DialogWindow {
public:
    HostDialogWindow(HostDialogService* service, void* dialog) : service_(service), dialog_(dialog) {}

    void CheckRadio(int32_t first, int32_t last, int32_t id) override {
        service_->ops->CheckRadioButton(service_, dialog_, first, last, id);
    }
    bool IsChecked(int32_t id) override { return service_->ops->IsButtonChecked(service_, dialog_, id) != 0; }
    void End(int32_t result) override { service_->ops->EndDialog(service_, dialog_, result); }
    // Drops the valid flag, so a failed query reads as an empty rectangle at 0, 0.
    ScreenRect Rect() override { return RectOf(dialog_).value; }
    bool OwnerRect(ScreenRect* rect) override {
        void* owner = service_->ops->GetOwner(service_, dialog_);
        if (owner == nullptr) return false;
        // An owner whose rectangle cannot be read counts as no owner: *rect stays untouched and
        // CenterOnOwner uses the screen instead.
        KnownRect known = RectOf(owner);
        if (known.valid) *rect = known.value;
        return known.valid;
    }
    ScreenSize Screen() override {
        ScreenSize size{0, 0};
        // Returns a fresh zero pair because a failing call may have filled in part of size;
        // CenterOnOwner takes zero as a sign not to move the dialog.
        if (service_->ops->GetScreenSize(service_, dialog_, &size.width, &size.height) != kVekOk) return {0, 0};
        return size;
    }
    void MoveTo(int32_t x, int32_t y) override { service_->ops->MoveWindow(service_, dialog_, x, y); }

private:
    struct KnownRect {
        bool valid;
        ScreenRect value;
    };
    KnownRect RectOf(void* window) {
        VekRect rect{0, 0, 0, 0};
        if (service_->ops->GetWindowRect(service_, window, &rect) != kVekOk) return {false, {0, 0, 0, 0}};
        return {true, {rect.left, rect.top, rect.right, rect.bottom}};
    }

    HostDialogService* service_;
    void* dialog_;
};

// The events table handed to the host for one run; the C++ events sit behind it.
struct EventsBridge {
    // Must stay the first member, since BridgeOf casts the address of base back to the whole
    // bridge.
    VekDialogEvents base;
    HostDialogService* service;
    DialogEvents* events;
};

EventsBridge& BridgeOf(VekDialogEvents* self) { return *reinterpret_cast<EventsBridge*>(self); }

void VEK_CALL BridgeOpened(VekDialogEvents* self, void* dialog) {
    Guarded([&] {
        HostDialogWindow window(BridgeOf(self).service, dialog);
        BridgeOf(self).events->Opened(window);
        return kVekOk;
    });
}

int32_t VEK_CALL BridgeCommand(VekDialogEvents* self, void* dialog, int32_t id) {
    // Stays false unless Command returns, so an event cut short is reported to the host as not
    // handled.
    bool handled = false;
    Guarded([&] {
        HostDialogWindow window(BridgeOf(self).service, dialog);
        handled = BridgeOf(self).events->Command(window, id);
        return kVekOk;
    });
    return handled ? 1 : 0;
}

const VekDialogEventsOps kEventsOps = {&BridgeOpened, &BridgeCommand};

}  // namespace

int32_t HostDialogPlatform::RunModal(void* resourceModule, int32_t templateId, void* ownerWindow,
                                     DialogEvents& events) {
    // The bridge is a local, so the host may use the table only until RunDialog returns.
    EventsBridge bridge{{&kEventsOps}, service_, &events};
    return service_->ops->RunDialog(service_, resourceModule, templateId, ownerWindow, &bridge.base);
}

}  // namespace bmp
