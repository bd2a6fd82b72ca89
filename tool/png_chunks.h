// Colour chunks added to a finished PNG: iCCP for an embedded profile, or
// sRGB when the source said so. For PNG writers that cannot write them
// themselves (the Windows Imaging Component under some systems).
#pragma once

#include "tool/image.h"

#include <cstdint>
#include <vector>

namespace tool {

// Inserts the chunks right after IHDR, where they must stand (before PLTE
// and IDAT). The profile is stored in zlib's uncompressed form.
void AddColourChunks(const ImageMetadata& metadata, std::vector<uint8_t>* png);

}  // namespace tool
