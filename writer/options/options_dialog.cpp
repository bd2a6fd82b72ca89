#include "writer/options/options_dialog.h"

#include "frame/abi_guard.h"
#include "frame/codec_instance.h"
#include "frame/host_ref.h"
#include "frame/module_handle.h"
#include "resources/options_dialog_ids.h"
#include "writer/options/export_options.h"
#include "writer/options/options_dialog_logic.h"

namespace bmp {
namespace {

// The host's resource redirection, held for exactly the life of the dialog.
class ResourceUse {
public:
    ResourceUse(HostCallback* callback, void* module) : callback_(callback), module_(module) {
        resources_ = callback_->ops->BeginResourceUse(callback_, module_, &cookie_);
    }
    ~ResourceUse() { callback_->ops->EndResourceUse(callback_, module_, cookie_); }
    ResourceUse(const ResourceUse&) = delete;
    ResourceUse& operator=(const ResourceUse&) = delete;

    // The module to load the dialog template from.
    void* resources() const { return resources_; }

private:
    HostCallback* callback_;
    void* module_;
    uint32_t cookie_ = 0;
    void* resources_ = nullptr;
};

}  // namespace

VekResult RunOptionsDialog(DialogPlatform& platform, HostObject* owner, void* ownerWindow, HostPropertyList** list) {
    return Guarded([&]() -> VekResult {
        if (owner == nullptr || list == nullptr) return kErrGeneric;
        CodecInstance& codec = CodecOf(owner);
        ExportOptions options = ExportOptionsOf(codec);
        OptionsDialog dialog(options.depth);
        int32_t ended = -1;
        {
            HostRef<HostPropertyListFactory> factory;
            VekResult result = CreateService(owner->callback, kIidHostPropertyListFactory, factory);
            if (result != kVekOk) return result;
            if (*list == nullptr) {
                result = factory->ops->CreateList(factory.get(), list);
                if (result != kVekOk) return result;
                if (*list == nullptr) return kErrGeneric;  // a host that claims success with no list
            }
            ResourceUse resources(owner->callback, ModuleHandle());
            ended = platform.RunModal(resources.resources(), BMP_OPTIONS_DIALOG, ownerWindow, dialog);
            options.depth = dialog.choice();
            StoreExportOptions(codec, options);
        }
        // Only a press of OK confirms: a platform that answers 0 without
        // having shown the dialog (Win32 does for an invalid owner window)
        // must not pass for the user's consent.
        if (ended != 0 || !dialog.confirmed()) return kErrCancelled;
        return WriteExportProperties(*list, options);
    });
}

}  // namespace bmp
