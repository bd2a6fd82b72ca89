// A DialogPlatform made of a host's dialog service (host/host_dialog.h): the
// host shows the window, the module's dialog logic runs in its events.
#pragma once

#include "host/host_dialog.h"
#include "writer/options/dialog_platform.h"

namespace bmp {

class HostDialogPlatform final : public DialogPlatform {
public:
    // Borrows the service; the caller keeps its reference for as long as
    // this platform is used.
    explicit HostDialogPlatform(HostDialogService* service) : service_(service) {}

    int32_t RunModal(void* resourceModule, int32_t templateId, void* ownerWindow, DialogEvents& events) override;

private:
    HostDialogService* service_;
};

}  // namespace bmp
