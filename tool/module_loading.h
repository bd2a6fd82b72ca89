// Loading the module for a command, and the names the tool prints for ids.
#pragma once

#include "refhost/module_library.h"
#include "tool/commands.h"

#include <memory>
#include <string>

namespace tool {

// The module of --module, or the one beside the program; null after one
// line on standard error saying why it could not be loaded.
std::unique_ptr<refhost::ModuleLibrary> LoadModuleOrComplain(const GlobalOptions& options);

std::string GuidText(const VekGuid& guid);
const char* InterfaceName(const VekGuid& iid);

}  // namespace tool
