/* The five exported entry points, the instance callbacks they report and the
 * class information record. A host resolves the exports by name. Plain C. */
#ifndef VEK_MODULE_EXPORTS_H
#define VEK_MODULE_EXPORTS_H

#include "codec_interfaces.h"

/* The host calls InitInstance on a new instance block whose header it has
 * filled, and DestroyInstance before it frees the block. */
typedef VekResult(VEK_CALL *VekInitInstanceFn)(HostObject *instance);
typedef void(VEK_CALL *VekDestroyInstanceFn)(HostObject *instance);

/* One record of the list DllGetClassInfo returns; a record with all-zero ids
 * ends the list. */
typedef struct ClassInfoEntry {
    VekGuid classId;
    uint32_t version;
    VekGuid interfaceId; /* kIidClassEntry for the class entry */
    uint32_t kind;       /* kClassEntryKind or kInterfaceEntryKind */
} ClassInfoEntry;
VEK_STATIC_ASSERT(sizeof(ClassInfoEntry) == 40, "ClassInfoEntry is 40 bytes");

enum { kClassEntryKind = 1, kInterfaceEntryKind = 2 };

/* Instance size with 32-bit pointers, and with 64-bit pointers (Windows x64,
 * Linux x86-64 and ARM64 alike); each build reports the one of its pointers. */
enum { kInstanceSize32 = 80, kInstanceSize64 = 112 };

/* Export signatures, as function pointer types for hosts that resolve them. */
typedef VekResult(VEK_CALL *DllGetClassFormFn)(const VekGuid *classId, uint32_t *instanceSize,
                                               VekInitInstanceFn *init, VekDestroyInstanceFn *destroy);
typedef VekResult(VEK_CALL *DllGetClassInfoFn)(HostAllocator *allocator, ClassInfoEntry **list);
typedef VekResult(VEK_CALL *DllGetInterfaceFn)(HostObject *instance, const VekGuid *classId, const VekGuid *iid,
                                               void **out);
typedef VekResult(VEK_CALL *DllGetClassObjectFn)(const void *a, const void *b, void **c);
typedef VekResult(VEK_CALL *DllCanUnloadNowFn)(void);

#endif
