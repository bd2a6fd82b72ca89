// The handle of this module as the platform loader knows it; the options
// dialog loads its template through it.
#pragma once

namespace bmp {

void* ModuleHandle();
void SetModuleHandle(void* handle);

}  // namespace bmp
