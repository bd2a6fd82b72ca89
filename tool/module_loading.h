// Loading the module for a command, and the names the tool prints for ids.
#pragma once

#include "refhost/module_library.h"
#include "tool/commands.h"

#include <memory>
#include <string>

namespace tool {

// Where the program finds its module: beside itself, or in lib/bmpcodec/
// of the installation it belongs to.
std::string InstalledModulePath();

// The module of --module, or the program's own; null after one
// line on standard error saying why it could not be loaded.
std::unique_ptr<refhost::ModuleLibrary> LoadModuleOrComplain(const GlobalOptions& options);

std::string GuidText(const VekGuid& guid);
const char* InterfaceName(const VekGuid& iid);

}  // namespace tool
