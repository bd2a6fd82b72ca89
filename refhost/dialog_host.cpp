/*
 * Plays a scripted user against a module's dialog code. RunDialog takes the next queued script,
 * lists an OpenDialog from its own stack frame as open, and turns the steps into calls of the
 * module's events. While those run, the module calls back through the ops table, naming the dialog
 * by that object's address, which is looked up in the open list. A script or a not-shown answer
 * must be queued before each run, and wrong use is recorded in the environment's ledger.
 */
#include "refhost/dialog_host.h"

#include "refhost/environment.h"

#include <algorithm>

namespace refhost {
namespace {

DialogHost* Of(HostDialogService* s) { return DialogHost::From(s); }

int32_t VEK_CALL DialogRun(HostDialogService* s, void* module, int32_t templateId, void* owner, VekDialogEvents* e) {
    return Of(s)->RunDialog(module, templateId, owner, e);
}
VekResult VEK_CALL DialogCheckRadio(HostDialogService* s, void* d, int32_t first, int32_t last, int32_t id) {
    return Of(s)->CheckRadioButton(d, first, last, id);
}
int32_t VEK_CALL DialogIsChecked(HostDialogService* s, void* d, int32_t id) { return Of(s)->IsButtonChecked(d, id); }
VekResult VEK_CALL DialogEnd(HostDialogService* s, void* d, int32_t result) { return Of(s)->EndDialog(d, result); }
void* VEK_CALL DialogOwner(HostDialogService* s, void* d) { return Of(s)->GetOwner(d); }
VekResult VEK_CALL DialogRect(HostDialogService* s, void* w, VekRect* rect) { return Of(s)->GetWindowRect(w, rect); }
VekResult VEK_CALL DialogScreen(HostDialogService* s, void* d, int32_t* width, int32_t* height) {
    return Of(s)->GetScreenSize(d, width, height);
}
VekResult VEK_CALL DialogMove(HostDialogService* s, void* d, int32_t x, int32_t y) {
    return Of(s)->MoveWindow(d, x, y);
}

// Filled by position, so the order must be that of HostDialogServiceOps.
const HostDialogServiceOps kDialogOps = {
    REFHOST_UNKNOWN_SLOTS(HostDialogService),
    &DialogRun,
    &DialogCheckRadio,
    &DialogIsChecked,
    &DialogEnd,
    &DialogOwner,
    &DialogRect,
    &DialogScreen,
    &DialogMove,
};

// The auto radio buttons of the options dialog: one group.
constexpr int32_t kFirstRadio = 1000;
constexpr int32_t kLastRadio = 1004;

}  // namespace

DialogHost::DialogHost(Environment& env) : HostObjectBase(env, "HostDialogService"), facet_{{&kDialogOps}, this} {}

int32_t DialogHost::RunDialog(void* resourceModule, int32_t templateId, void* ownerWindow, VekDialogEvents* events) {
    if (!CheckAlive("RunDialog")) return -1;
    // Checked before the queue is touched: a run without events uses up no script.
    if (events == nullptr || scripts_.empty()) {
        env_.ledger().Misuse(id_, events == nullptr ? "RunDialog without events" : "RunDialog with no script");
        return -1;
    }
    // Taken off the queue before any event is called, because a handler or a During step may start
    // another RunDialog, which must find the following script at the front.
    Pending pending = std::move(scripts_.front());
    scripts_.pop_front();
    Run run;
    run.resourceModule = resourceModule;
    run.templateId = templateId;
    run.owner = ownerWindow;
    // Such a run is still recorded, with its result but with no checked buttons and an empty
    // placement.
    if (pending.notShown) {
        run.result = pending.answer;
        runs_.push_back(run);
        return pending.answer;
    }

    // Its address is the token the module gets, valid only until this call takes it off the open
    // list.
    OpenDialog dialog;
    dialog.owner = ownerWindow;
    dialog.rect = {0, 0, dialogSize_.width, dialogSize_.height};
    open_.push_back(&dialog);
    events->ops->Opened(events, &dialog);
    // Both are copied once Opened has returned, so they show what the module set up there; later
    // clicks and moves do not change them.
    run.checkedAtOpen = Checked(dialog);
    run.placed = dialog.rect;

    for (const Step& step : pending.script) {
        // Tested before each step, as Opened or an earlier command may have ended the dialog. The
        // steps left over are dropped without a record.
        if (dialog.ended) break;
        switch (step.kind) {
            case Step::Kind::Click:
                // Clears the rest of the group as it checks one: a click on 1002 leaves 1000,
                // 1001, 1003 and 1004 unchecked. The module then hears the command with the new
                // state already in place.
                for (int32_t id = kFirstRadio; id <= kLastRadio; ++id) dialog.checked[id] = (id == step.id);
                [[fallthrough]];
            case Step::Kind::Press:
                // A return of 0 means the module did not handle the command.
                if (events->ops->Command(events, &dialog, step.id) == 0) run.unhandled.push_back(step.id);
                break;
            case Step::Kind::During:
                step.action();
                break;
        }
    }
    // Must happen before the local dialog goes out of scope, or the list would keep a dangling
    // pointer.
    open_.erase(std::find(open_.begin(), open_.end(), &dialog));
    if (!dialog.ended) {
        env_.ledger().Misuse(id_, "the dialog was still open when its script ran out");
        dialog.result = 1;
    }
    run.result = dialog.result;
    // Recorded at the end of the run, so a dialog opened inside another comes before it in runs().
    runs_.push_back(run);
    return dialog.result;
}

DialogHost::OpenDialog* DialogHost::Find(void* dialog, const char* operation) {
    // The token is only compared with the listed addresses, never followed, so a stale or foreign
    // pointer ends as a recorded misuse. A dialog that has ended counts as not open even while
    // RunDialog still lists it, so a second EndDialog fails.
    auto found = std::find(open_.begin(), open_.end(), static_cast<OpenDialog*>(dialog));
    if (found != open_.end() && !(*found)->ended) return *found;
    env_.ledger().Misuse(id_, std::string(operation) + " on a dialog that is not open");
    return nullptr;
}

std::vector<int32_t> DialogHost::Checked(const OpenDialog& dialog) const {
    std::vector<int32_t> ids;
    // The map is ordered by key, so the ids come out ascending.
    for (const auto& [id, checked] : dialog.checked) {
        if (checked) ids.push_back(id);
    }
    return ids;
}

VekResult DialogHost::CheckRadioButton(void* dialog, int32_t first, int32_t last, int32_t id) {
    OpenDialog* open = Find(dialog, "CheckRadioButton");
    if (open == nullptr) return kErrGeneric;
    // Buttons outside first to last keep their state; an id outside that range leaves the whole
    // range unchecked.
    for (int32_t button = first; button <= last; ++button) open->checked[button] = (button == id);
    return kVekOk;
}

int32_t DialogHost::IsButtonChecked(void* dialog, int32_t id) {
    OpenDialog* open = Find(dialog, "IsButtonChecked");
    if (open == nullptr) return 0;
    // Looked up with find, so asking about a button that was never set adds no entry and answers
    // 0.
    auto found = open->checked.find(id);
    return found != open->checked.end() && found->second ? 1 : 0;
}

VekResult DialogHost::EndDialog(void* dialog, int32_t result) {
    OpenDialog* open = Find(dialog, "EndDialog");
    if (open == nullptr) return kErrGeneric;
    // Only marks the dialog: the handler that called this runs on, and RunDialog stops before its
    // next step.
    open->ended = true;
    open->result = result;
    return kVekOk;
}

void* DialogHost::GetOwner(void* dialog) {
    OpenDialog* open = Find(dialog, "GetOwner");
    // Null is also the answer for an open dialog without an owner; only a dialog that is not open
    // is recorded as misuse.
    return open == nullptr ? nullptr : open->owner;
}

VekResult DialogHost::GetWindowRect(void* window, VekRect* rect) {
    if (rect == nullptr) {
        env_.ledger().Misuse(id_, "GetWindowRect with a null cell");
        return kErrGeneric;
    }
    // Windows added by the test come first, then the listed dialogs. This does not go through
    // Find, so a dialog that has ended but is still listed gives its rectangle too.
    auto known = windows_.find(window);
    if (known != windows_.end()) {
        *rect = known->second;
        return kVekOk;
    }
    // Any other window is unknown here: a failure, but no misuse.
    auto open = std::find(open_.begin(), open_.end(), static_cast<OpenDialog*>(window));
    if (open == open_.end()) return kErrGeneric;
    *rect = (*open)->rect;
    return kVekOk;
}

VekResult DialogHost::GetScreenSize(void* dialog, int32_t* width, int32_t* height) {
    if (Find(dialog, "GetScreenSize") == nullptr) return kErrGeneric;
    if (width == nullptr || height == nullptr) {
        env_.ledger().Misuse(id_, "GetScreenSize with a null cell");
        return kErrGeneric;
    }
    *width = screen_.width;
    *height = screen_.height;
    return kVekOk;
}

VekResult DialogHost::MoveWindow(void* dialog, int32_t x, int32_t y) {
    OpenDialog* open = Find(dialog, "MoveWindow");
    if (open == nullptr) return kErrGeneric;
    // Keeps the size and moves the corner: a 236 by 142 dialog moved to 100, 50 gets the rectangle
    // 100, 50, 336, 192.
    open->rect = {x, y, x + (open->rect.right - open->rect.left), y + (open->rect.bottom - open->rect.top)};
    return kVekOk;
}

}  // namespace refhost
