/* The dialog service: how a host on a platform without Win32 shows the
 * module's "BMP Options" dialog. The Windows module (32- or 64-bit) shows
 * the dialog itself and never asks for this service; everywhere else
 * EditExportOptions obtains it with CreateHostObject(kHostServiceClassId,
 * kIidHostDialogService) on the instance's callback. A host that has none
 * answers that call with any failure: EditExportOptions then returns
 * kErrNoInterface and changes nothing (the list cell and outputDepth are
 * left as they were).
 *
 * The host draws the window in its own toolkit; the module keeps the logic.
 * The dialog has the controls of template 101: push buttons OK (id 1) and
 * Cancel (id 2), auto radio buttons 1000-1004 in one group ("8-Bit
 * Uncompressed", "8-Bit Compressed", "16-Bit", "24-Bit", "32-Bit with
 * Alpha"), and the label "Color Depth:"; its caption is "BMP Options".
 * Escape and the close box are reported as a command from Cancel.
 *
 * Everything happens on the thread that called EditExportOptions, inside
 * RunDialog. Plain C. */
#ifndef VEK_HOST_DIALOG_H
#define VEK_HOST_DIALOG_H

#include "host_services.h"

/* {6D1B2A40-5C3E-4F7A-9B21-3E8C4D0A7F15}: the module's own id for the host's dialog service. */
static const VekGuid kIidHostDialogService = {0x6D1B2A40u, 0x5C3E, 0x4F7A, {0x9B, 0x21, 0x3E, 0x8C, 0x4D, 0x0A, 0x7F, 0x15}};

/* A window rectangle in screen pixels; right and bottom are exclusive. */
typedef struct VekRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} VekRect;
VEK_STATIC_ASSERT(sizeof(VekRect) == 16, "a rectangle is four 32-bit values");

typedef struct HostDialogService HostDialogService;
typedef struct VekDialogEvents VekDialogEvents;

/* The module's side of one running dialog. Borrowed for the length of
 * RunDialog: no reference counting, no slots 0-2. `dialog` is the host's
 * token for the open dialog, to be passed back to slots 4-10. */
typedef struct VekDialogEventsOps {
    /* The dialog is laid out and about to be shown: the module checks the
     * radio button of the current depth and places the window. */
    void(VEK_CALL *Opened)(VekDialogEvents *self, void *dialog);
    /* A command from control `id`: a button was clicked (radio buttons too),
     * Escape or the close box (as id 2). 1 when the module handled it. */
    int32_t(VEK_CALL *Command)(VekDialogEvents *self, void *dialog, int32_t id);
} VekDialogEventsOps;
VEK_SLOT(VekDialogEventsOps, Opened, 0);
VEK_SLOT(VekDialogEventsOps, Command, 1);
struct VekDialogEvents {
    const VekDialogEventsOps *ops;
};

typedef struct HostDialogServiceOps {
    VEK_UNKNOWN_SLOTS(HostDialogService);
    /* Shows dialog `templateId` modally over ownerWindow (a native window
     * handle, or null for none) and returns once the module has called
     * EndDialog: the value it gave (0 OK, 1 Cancel), or -1 when the dialog
     * cannot be shown (then `events` is never called). resourceModule is the
     * handle BeginResourceUse answered, for a host that keeps per-module
     * resources; it may be ignored. */
    int32_t(VEK_CALL *RunDialog)(HostDialogService *self, void *resourceModule, int32_t templateId, void *ownerWindow,
                                 VekDialogEvents *events);
    /* Checks radio button `id` and clears the others of first..last. */
    VekResult(VEK_CALL *CheckRadioButton)(HostDialogService *self, void *dialog, int32_t first, int32_t last,
                                          int32_t id);
    /* 1 when button `id` is checked, else 0 (no result code). */
    int32_t(VEK_CALL *IsButtonChecked)(HostDialogService *self, void *dialog, int32_t id);
    /* Ends the dialog once the current event returns; RunDialog answers `result`. */
    VekResult(VEK_CALL *EndDialog)(HostDialogService *self, void *dialog, int32_t result);
    /* The owner window given to RunDialog, or null (no result code). */
    void *(VEK_CALL *GetOwner)(HostDialogService *self, void *dialog);
    /* The screen rectangle of a window: the dialog, or its owner. */
    VekResult(VEK_CALL *GetWindowRect)(HostDialogService *self, void *window, VekRect *rect);
    /* The size in pixels of the screen the dialog is on. */
    VekResult(VEK_CALL *GetScreenSize)(HostDialogService *self, void *dialog, int32_t *width, int32_t *height);
    /* Moves the dialog's top-left corner; its size stays. */
    VekResult(VEK_CALL *MoveWindow)(HostDialogService *self, void *dialog, int32_t x, int32_t y);
} HostDialogServiceOps;
VEK_UNKNOWN_SLOT_CHECKS(HostDialogServiceOps);
VEK_SLOT(HostDialogServiceOps, RunDialog, 3);
VEK_SLOT(HostDialogServiceOps, CheckRadioButton, 4);
VEK_SLOT(HostDialogServiceOps, IsButtonChecked, 5);
VEK_SLOT(HostDialogServiceOps, EndDialog, 6);
VEK_SLOT(HostDialogServiceOps, GetOwner, 7);
VEK_SLOT(HostDialogServiceOps, GetWindowRect, 8);
VEK_SLOT(HostDialogServiceOps, GetScreenSize, 9);
VEK_SLOT(HostDialogServiceOps, MoveWindow, 10);
struct HostDialogService {
    const HostDialogServiceOps *ops;
};

#endif
