// EditExportOptions where the module has no window system of its own: the
// host's dialog service shows the dialog.
#include "frame/host_ref.h"
#include "host/host_dialog.h"
#include "writer/options/host_dialog_platform.h"
#include "writer/options/options_dialog.h"

namespace bmp {

VekResult EditExportOptions(HostObject* owner, void* ownerWindow, HostPropertyList** list) {
    if (owner == nullptr || list == nullptr) return kErrGeneric;
    HostRef<HostDialogService> service;
    // Whatever the host answers, without the service there is no dialog.
    if (CreateService(owner->callback, kIidHostDialogService, service) != kVekOk) return kErrNoInterface;
    HostDialogPlatform platform(service.get());
    return RunOptionsDialog(platform, owner, ownerWindow, list);
}

}  // namespace bmp
