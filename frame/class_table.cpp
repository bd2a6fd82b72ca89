/*
 * Keeps the codec class and its interfaces in one place and hands them to callbacks, so that
 * lookups and listings cannot disagree. A walk reports the class first, then each table row, until
 * a callback returns non-zero.
 */
#include "frame/class_table.h"

#include "frame/codec_instance.h"

namespace bmp {
namespace {

struct InterfaceEntry {
    const VekGuid* iid;
    InterfaceCreator creator;
};

const InterfaceEntry kInterfaces[] = {
    {&kIidVekAgent, &CreateAgentInterface},
    {&kIidVekWriter, &CreateWriterInterface},
    {&kIidVekReceptorPixels, &CreateReceptorInterface},
    {&kIidVekReader, &CreateReaderInterface},
    {&kIidVekRegister, &CreateRegisterInterface},
};

}  // namespace

uint32_t InstanceBlockSize() { return static_cast<uint32_t>(sizeof(InstanceBlock)); }

uint32_t WalkClassTable(const VekGuid* classFilter, ClassCallback onClass, InterfaceCallback onInterface, void* user) {
    // A null filter matches the class, which is how a caller lists everything.
    if (classFilter != nullptr && !VekGuidEqual(classFilter, &kCodecClassId)) return 0;
    if (onClass != nullptr) {
        uint32_t stop = onClass(&kCodecClassId, kClassVersion, InstanceBlockSize(), &InitInstance, &DestroyInstance, user);
        if (stop != 0) return stop;
    }
    // Reached with a null onClass too, so a caller can search the interfaces alone.
    if (onInterface == nullptr) return 0;
    for (const InterfaceEntry& entry : kInterfaces) {
        uint32_t stop = onInterface(&kCodecClassId, kClassVersion, entry.iid, kInterfaceEntryKind, entry.creator, user);
        if (stop != 0) return stop;
    }
    return 0;
}

}  // namespace bmp
