// IVekAgent: the identity of the codec, with no operations of its own.
#include "frame/class_table.h"
#include "frame/interface_object.h"

namespace bmp {
namespace {

const IVekAgentOps kAgentOps = {BMP_UNKNOWN_SLOTS_OF(IVekAgent)};

}  // namespace

VekResult CreateAgentInterface(HostObject* owner, void** out) { return NewInterfaceObject(owner, &kAgentOps, out); }

}  // namespace bmp
