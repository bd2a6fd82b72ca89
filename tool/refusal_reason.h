// Why the module refused a file, in plain words: what its headers say is
// wrong, or what is missing after them.
#pragma once

#include "host/vek_abi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

std::string RefusalReason(const std::vector<uint8_t>& file, VekResult result);
// The same for a file on disk, of which only the headers are read.
std::string RefusalReasonOfFile(const std::string& path, VekResult result);

// The text of a result code.
std::string ResultText(VekResult result);

// What a refusal by the host's pixel limit says: the receptor's reason and
// the option that moves the limit.
std::string PixelLimitReason(const std::string& refusal);

}  // namespace tool
