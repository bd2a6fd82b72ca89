/* Objects the host supplies and the module only calls. Each is a table of
 * operations; the object is the first argument. Slots marked unused are never
 * called by the module. Unless a slot says otherwise it returns a result code,
 * 0 for success. */
#ifndef VEK_HOST_SERVICES_H
#define VEK_HOST_SERVICES_H

#include "unknown.h"

typedef struct HostObject HostObject;
typedef struct HostCallback HostCallback;
typedef struct HostAllocator HostAllocator;
typedef struct HostPropertyList HostPropertyList;
typedef struct HostPropertyListFactory HostPropertyListFactory;
typedef struct HostRegistry HostRegistry;
typedef struct HostFormatServices HostFormatServices;
typedef struct HostPixelSource HostPixelSource;
typedef struct IVekReceptorPixels IVekReceptorPixels;

/* Property type codes of HostPropertyList values. */
enum {
    kPropInt32 = 3,  /* 32-bit integer, size 4 */
    kPropBool = 6,   /* one byte, 0 or 1, size 1 */
    kPropGuid = 8,   /* 16-byte GUID, size 16 */
    kPropString = 9  /* NUL-terminated string, size passed as 0 */
};

/* The instance block's header: six pointer-sized words made by the host.
 * Word 0 is the table, word 2 the callback, word 3 the allocator; words 1, 4
 * and 5 belong to the host and are never touched by the module. The instance
 * block is the owner of every interface object of its instance. */
typedef struct HostObjectOps {
    /* Answers the module's own interface ids with a referenced interface of
     * the same instance. */
    VEK_UNKNOWN_SLOTS(HostObject);
} HostObjectOps;
VEK_UNKNOWN_SLOT_CHECKS(HostObjectOps);

struct HostObject {
    const HostObjectOps *ops;
    void *hostWord1;
    HostCallback *callback;
    HostAllocator *allocator;
    void *hostWord4;
    void *hostWord5;
};
VEK_STATIC_ASSERT(sizeof(HostObject) == 6 * sizeof(void *), "the host header is six words");

typedef struct HostCallbackOps {
    VEK_UNKNOWN_SLOTS(HostCallback);
    /* On 0 *out holds a referenced service; the caller releases it once. */
    VekResult(VEK_CALL *CreateHostObject)(HostCallback *self, const VekGuid *classId, const VekGuid *iid, void **out);
    VekUnusedSlot unused4;
    /* Returns the module handle to load resources from (no result code) and a
     * cookie for the matching EndResourceUse. */
    void *(VEK_CALL *BeginResourceUse)(HostCallback *self, void *moduleHandle, uint32_t *cookie);
    /* Result ignored. */
    VekResult(VEK_CALL *EndResourceUse)(HostCallback *self, void *moduleHandle, uint32_t cookie);
} HostCallbackOps;
VEK_UNKNOWN_SLOT_CHECKS(HostCallbackOps);
VEK_SLOT(HostCallbackOps, CreateHostObject, 3);
VEK_SLOT(HostCallbackOps, BeginResourceUse, 5);
VEK_SLOT(HostCallbackOps, EndResourceUse, 6);
struct HostCallback {
    const HostCallbackOps *ops;
};

typedef struct HostAllocatorOps {
    VEK_UNKNOWN_SLOTS(HostAllocator);
    /* A block of at least size bytes, or null. */
    void *(VEK_CALL *Allocate)(HostAllocator *self, uint32_t size);
    /* Result ignored. */
    VekResult(VEK_CALL *Free)(HostAllocator *self, void *block);
} HostAllocatorOps;
VEK_UNKNOWN_SLOT_CHECKS(HostAllocatorOps);
VEK_SLOT(HostAllocatorOps, Allocate, 3);
VEK_SLOT(HostAllocatorOps, Free, 4);
struct HostAllocator {
    const HostAllocatorOps *ops;
};

typedef struct HostPropertyListFactoryOps {
    VEK_UNKNOWN_SLOTS(HostPropertyListFactory);
    /* On 0 *out holds a new list that belongs to the caller. */
    VekResult(VEK_CALL *CreateList)(HostPropertyListFactory *self, HostPropertyList **out);
} HostPropertyListFactoryOps;
VEK_UNKNOWN_SLOT_CHECKS(HostPropertyListFactoryOps);
VEK_SLOT(HostPropertyListFactoryOps, CreateList, 3);
struct HostPropertyListFactory {
    const HostPropertyListFactoryOps *ops;
};

typedef struct HostPropertyListOps {
    VEK_UNKNOWN_SLOTS(HostPropertyList);
    VekUnusedSlot unused3;
    VekUnusedSlot unused4;
    /* On 0 the value (size bytes; strings NUL-terminated) is written. */
    VekResult(VEK_CALL *GetProperty)(HostPropertyList *self, int32_t type, void *value, uint32_t size, const char *key);
    /* Strings pass size 0 and are copied up to their NUL. */
    VekResult(VEK_CALL *SetProperty)(HostPropertyList *self, int32_t type, const void *value, uint32_t size, const char *key);
} HostPropertyListOps;
VEK_UNKNOWN_SLOT_CHECKS(HostPropertyListOps);
VEK_SLOT(HostPropertyListOps, GetProperty, 5);
VEK_SLOT(HostPropertyListOps, SetProperty, 6);
struct HostPropertyList {
    const HostPropertyListOps *ops;
};

typedef struct HostRegistryOps {
    VEK_UNKNOWN_SLOTS(HostRegistry);
    VekUnusedSlot unused3;
    VekUnusedSlot unused4;
    VekUnusedSlot unused5;
    VekUnusedSlot unused6;
    /* The entry is a property list owned by the registry; the module never
     * releases it. context is the value given to Register, unchanged. */
    VekResult(VEK_CALL *CreateEntry)(HostRegistry *self, uint32_t context, const VekGuid *classId, const VekGuid *iid,
                                     HostPropertyList **entry);
} HostRegistryOps;
VEK_UNKNOWN_SLOT_CHECKS(HostRegistryOps);
VEK_SLOT(HostRegistryOps, CreateEntry, 7);
struct HostRegistry {
    const HostRegistryOps *ops;
};

typedef struct HostFormatServicesOps {
    VEK_UNKNOWN_SLOTS(HostFormatServices);
    /* The host's 16-bit code for a format name. */
    VekResult(VEK_CALL *LookupFormat)(HostFormatServices *self, const char *formatName, uint16_t *code);
} HostFormatServicesOps;
VEK_UNKNOWN_SLOT_CHECKS(HostFormatServicesOps);
VEK_SLOT(HostFormatServicesOps, LookupFormat, 3);
struct HostFormatServices {
    const HostFormatServicesOps *ops;
};

typedef struct HostPixelSourceOps {
    VEK_UNKNOWN_SLOTS(HostPixelSource);
    VekUnusedSlot unused3;
    VekUnusedSlot unused4;
    VekUnusedSlot unused5;
    VekUnusedSlot unused6;
    VekUnusedSlot unused7;
    VekUnusedSlot unused8;
    VekUnusedSlot unused9;
    VekUnusedSlot unused10;
    VekUnusedSlot unused11;
    VekUnusedSlot unused12;
    VekUnusedSlot unused13;
    /* Drives the receptor through the whole image before returning. */
    VekResult(VEK_CALL *PushPixels)(HostPixelSource *self, IVekReceptorPixels *receptor, const VekGuid *receptorIid);
} HostPixelSourceOps;
VEK_UNKNOWN_SLOT_CHECKS(HostPixelSourceOps);
VEK_SLOT(HostPixelSourceOps, PushPixels, 14);
struct HostPixelSource {
    const HostPixelSourceOps *ops;
};

#endif
