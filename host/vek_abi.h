/* Basic vocabulary shared by the module and every host: the calling
 * convention of table slots and exports, result codes, and the compile-time
 * layout checks. Plain C so that a C host can include it. */
#ifndef VEK_ABI_H
#define VEK_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VEK_EXTERN_C extern "C"
#define VEK_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define VEK_RESULT(value) static_cast<VekResult>(value)
#else
#define VEK_EXTERN_C
#define VEK_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define VEK_RESULT(value) ((VekResult)(value))
#endif

/* One calling convention for every table operation, every export and the two
 * instance callbacks. 32-bit Windows uses __stdcall, as reference-counted
 * interface tables customarily do; elsewhere there is one native convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define VEK_CALL __stdcall
#else
#define VEK_CALL
#endif

/* True when pointers are 32 bits wide: the layout the host ABI was defined
 * for, where the byte sizes of the shared records are pinned. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define VEK_PTR32 1
#else
#define VEK_PTR32 0
#endif

/* Every operation returns a 32-bit result; 0 is success. */
typedef int32_t VekResult;

static const VekResult kVekOk = 0;
static const VekResult kErrGeneric = VEK_RESULT(0x80040001u);      /* bad argument, malformed or unsupported data, short I/O, refused negotiation */
static const VekResult kErrOutOfMemory = VEK_RESULT(0x80040002u);  /* an allocation failed */
static const VekResult kErrInUse = VEK_RESULT(0x80040003u);        /* DllCanUnloadNow: interface objects are alive */
static const VekResult kErrNoInterface = VEK_RESULT(0x80040004u);  /* DllGetInterface: no such interface in the class */
static const VekResult kErrNoClass = VEK_RESULT(0x80040005u);      /* DllGetClassObject, DllGetClassForm: no such class */
static const VekResult kErrEndOfData = VEK_RESULT(0x80040054u);    /* the RLE byte source got no byte from the stream */
static const VekResult kErrCancelled = VEK_RESULT(0x80045208u);    /* the user cancelled the options dialog */

/* ProbeFile answers 1 for a readable file that is not a BMP. */
static const VekResult kProbeNotBmp = 1;

/* A slot of a host table that the module never calls: hosts may fill it
 * with any function. */
typedef VekResult(VEK_CALL *VekUnusedSlot)(void *self);

#endif
