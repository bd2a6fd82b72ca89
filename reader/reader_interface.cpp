// IVekReader: the reader's fifteen slots. Most are trivial; ProbeFile and
// ReadImage do the work.
#include "frame/abi_guard.h"
#include "frame/class_table.h"
#include "frame/interface_object.h"
#include "reader/decode_driver.h"
#include "reader/file_probe.h"

namespace bmp {
namespace {

// The count of 1 goes with GetUnderstoodReceptor, which accepts index 0 alone.
VekResult VEK_CALL CountUnderstoodReceptors(IVekReader*, int32_t* count) {
    if (count != nullptr) *count = 1;
    return kVekOk;
}

VekResult VEK_CALL GetUnderstoodReceptor(IVekReader*, int32_t index, VekGuid* iid) {
    if (index != 0 || iid == nullptr) return kErrGeneric;
    *iid = kIidVekReceptorPixels;
    return kVekOk;
}

VekResult VEK_CALL SetReadSource(IVekReader* self, uint32_t source) {
    // Kept on the instance only; neither ProbeFile nor ReadImage below passes it on.
    InstanceOf(self).readSource = source;
    return kVekOk;
}

VekResult VEK_CALL IgnoreValue(IVekReader*, uint32_t) { return kVekOk; }

VekResult VEK_CALL AnswerZero(IVekReader*, int32_t* out) {
    if (out != nullptr) *out = 0;
    return kVekOk;
}

// AnswerZero never looks at its self argument, so null will do.
VekResult VEK_CALL AnswerZeroByIndex(IVekReader*, uint32_t, int32_t* out) { return AnswerZero(nullptr, out); }

VekResult VEK_CALL IgnoreThree(IVekReader*, uint32_t, uint32_t, uint32_t) { return kVekOk; }

VekResult VEK_CALL ProbeFile(IVekReader* self, const FileReference* file, uint32_t) {
    return Guarded([&] { return ProbeBmpFile(OwnerOf(self)->callback, file); });
}

// Takes the whole owner, where ProbeFile hands on just the owner's callback.
VekResult VEK_CALL ReadImage(IVekReader* self, IVekReceptorPixels* receptor, const VekGuid* receptorIid) {
    return Guarded([&] { return ReadBmpImage(OwnerOf(self), receptor, receptorIid); });
}

// Entries are matched to slots by position, so their order must follow IVekReaderOps. The compiler
// catches only swaps between different signatures: SetReadSource and IgnoreValue have the same one
// and could trade places unnoticed. One function may fill several slots, as AnswerZero does three
// times.
const IVekReaderOps kReaderOps = {
    BMP_UNKNOWN_SLOTS_OF(IVekReader),
    &CountUnderstoodReceptors,
    &GetUnderstoodReceptor,
    &SetReadSource,
    &IgnoreValue,
    &AnswerZero,
    &AnswerZero,
    &AnswerZeroByIndex,
    &ProbeFile,
    &AnswerZero,
    &IgnoreThree,
    &IgnoreValue,
    &ReadImage,
};

}  // namespace

// All reader interfaces share this one constant table; what differs between them is reached
// through self.
VekResult CreateReaderInterface(HostObject* owner, void** out) { return NewInterfaceObject(owner, &kReaderOps, out); }

}  // namespace bmp
