// The module's one class, the codec class, with its five interfaces. All
// entry points answer from this table.
#pragma once

#include "host/module_exports.h"

namespace bmp {

// Makes an interface object of one interface for an instance.
using InterfaceCreator = VekResult (*)(HostObject* owner, void** out);

// Non-zero from a callback stops the walk and is its result.
using ClassCallback = uint32_t (*)(const VekGuid* classId, uint32_t version, uint32_t instanceSize,
                                   VekInitInstanceFn init, VekDestroyInstanceFn destroy, void* user);
using InterfaceCallback = uint32_t (*)(const VekGuid* classId, uint32_t version, const VekGuid* iid, uint32_t kind,
                                       InterfaceCreator creator, void* user);

// Visits the class entry, then the interface entries in table order. A class
// id filter other than the codec class visits nothing.
uint32_t WalkClassTable(const VekGuid* classFilter, ClassCallback onClass, InterfaceCallback onInterface, void* user);

// The size the host allocates for an instance block: 80 with 32-bit pointers.
uint32_t InstanceBlockSize();

// The instance callbacks reported with the class.
VekResult VEK_CALL InitInstance(HostObject* instance);
void VEK_CALL DestroyInstance(HostObject* instance);

// Creators of the five interfaces, each defined beside its interface's table.
VekResult CreateAgentInterface(HostObject* owner, void** out);
VekResult CreateWriterInterface(HostObject* owner, void** out);
VekResult CreateReceptorInterface(HostObject* owner, void** out);
VekResult CreateReaderInterface(HostObject* owner, void** out);
VekResult CreateRegisterInterface(HostObject* owner, void** out);

}  // namespace bmp
