// EditExportOptions: lets the user pick the output depth in the modal
// "BMP Options" dialog, then writes the choice into a property list.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

class DialogPlatform;

// ownerWindow is a native window handle or null; the dialog is centred on it,
// or on the screen when there is none, and kept on the screen. The dialog
// opens on the instance's outputDepth. On OK the choice becomes outputDepth
// and the list (made when the cell is empty; a given list is not read) gets
// the three export option properties, the alpha bit-fields option as the
// instance has it: the first SetProperty failure, else 0. On Cancel, Escape or the close box, or when
// the dialog cannot be shown: kErrCancelled, outputDepth unchanged, the list
// not written. Null owner or list cell: kErrGeneric. Host failures of
// CreateHostObject and CreateList are returned unchanged.
//
// Windows (32- and 64-bit) shows the dialog from the module's resources with Win32.
// Elsewhere the host's dialog service runs it (host/host_dialog.h); a host
// without one gets kErrNoInterface, with nothing changed.
VekResult EditExportOptions(HostObject* owner, void* ownerWindow, HostPropertyList** list);

// EditExportOptions with the dialog shown by `platform`.
VekResult RunOptionsDialog(DialogPlatform& platform, HostObject* owner, void* ownerWindow, HostPropertyList** list);

}  // namespace bmp
