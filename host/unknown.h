/* Slots 0-2 that every table begins with, and the check that pins a slot to
 * its position. */
#ifndef VEK_UNKNOWN_H
#define VEK_UNKNOWN_H

#include "guid.h"

/* QueryInterface(interface id, out), AddRef(), Release(). AddRef and Release
 * return the new reference count. */
#define VEK_UNKNOWN_SLOTS(Self)                                                   \
    VekResult(VEK_CALL *QueryInterface)(Self * self, const VekGuid *iid, void **out); \
    uint32_t(VEK_CALL *AddRef)(Self * self);                                      \
    uint32_t(VEK_CALL *Release)(Self * self)

/* Slot k of a table lies at k pointer widths from its start. */
#define VEK_SLOT(Table, field, k) \
    VEK_STATIC_ASSERT(offsetof(Table, field) == (k) * sizeof(void *), #Table "." #field " is slot " #k)

#define VEK_UNKNOWN_SLOT_CHECKS(Table) \
    VEK_SLOT(Table, QueryInterface, 0); \
    VEK_SLOT(Table, AddRef, 1);         \
    VEK_SLOT(Table, Release, 2)

/* Any object with an operations table in its first word. */
typedef struct VekUnknown VekUnknown;
typedef struct VekUnknownOps {
    VEK_UNKNOWN_SLOTS(VekUnknown);
} VekUnknownOps;
struct VekUnknown {
    const VekUnknownOps *ops;
};
VEK_UNKNOWN_SLOT_CHECKS(VekUnknownOps);

#endif
