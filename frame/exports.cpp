// The five exported entry points. On Windows the names are exported
// undecorated through the module's .def file; the linker does not tell the
// whole-module optimiser about the .def file, so the functions are marked as
// used from outside, or they would be dropped.
#include "frame/abi_guard.h"
#include "frame/class_table.h"
#include "frame/interface_object.h"

#if defined(_WIN32)
#define BMP_EXPORT __attribute__((used, externally_visible))
#else
// Keeps the entry points visible even when the module is compiled with hidden symbols by default.
#define BMP_EXPORT __attribute__((visibility("default")))
#endif

namespace bmp {
namespace {

// `found` stays false when the class id filter matched nothing, since KeepClassForm is then never
// called.
struct ClassForm {
    bool found = false;
    uint32_t instanceSize = 0;
    VekInitInstanceFn init = nullptr;
    VekDestroyInstanceFn destroy = nullptr;
};

uint32_t KeepClassForm(const VekGuid*, uint32_t, uint32_t instanceSize, VekInitInstanceFn init,
                       VekDestroyInstanceFn destroy, void* user) {
    auto* form = static_cast<ClassForm*>(user);
    *form = ClassForm{true, instanceSize, init, destroy};
    return 1;
}

// A creator still null after the walk means that no interface matched, or that the class id was
// not the codec's.
struct InterfaceSearch {
    const VekGuid* wanted;
    InterfaceCreator creator = nullptr;
};

uint32_t MatchInterface(const VekGuid*, uint32_t, const VekGuid* iid, uint32_t, InterfaceCreator creator, void* user) {
    auto* search = static_cast<InterfaceSearch*>(user);
    if (!VekGuidEqual(iid, search->wanted)) return 0;
    search->creator = creator;
    return 1;
}

// Counts the entries in the first pass, fills them in the second.
struct InfoList {
    uint32_t count = 0;
    ClassInfoEntry* cursor = nullptr;
};

// A null cursor selects counting. Once the cursor is set, each call writes one entry and steps on,
// and the count no longer changes.
void FillEntry(InfoList* list, const VekGuid* classId, uint32_t version, const VekGuid* iid, uint32_t kind) {
    if (list->cursor == nullptr) {
        ++list->count;
        return;
    }
    list->cursor->classId = *classId;
    list->cursor->version = version;
    list->cursor->interfaceId = *iid;
    list->cursor->kind = kind;
    ++list->cursor;
}

// The class has no interface id of its own, so its entry carries kIidClassEntry. Returning 0 lets
// the walk go on to the interfaces.
uint32_t ListClass(const VekGuid* classId, uint32_t version, uint32_t, VekInitInstanceFn, VekDestroyInstanceFn,
                   void* user) {
    FillEntry(static_cast<InfoList*>(user), classId, version, &kIidClassEntry, kClassEntryKind);
    return 0;
}

uint32_t ListInterface(const VekGuid* classId, uint32_t version, const VekGuid* iid, uint32_t kind, InterfaceCreator,
                       void* user) {
    FillEntry(static_cast<InfoList*>(user), classId, version, iid, kind);
    return 0;
}

}  // namespace
}  // namespace bmp

using namespace bmp;

extern "C" {

BMP_EXPORT VekResult VEK_CALL DllGetClassForm(const VekGuid* classId, uint32_t* instanceSize, VekInitInstanceFn* init,
                                              VekDestroyInstanceFn* destroy) {
    return Guarded([&] {
        ClassForm form;
        WalkClassTable(classId, &KeepClassForm, nullptr, &form);
        // Tested before the out pointers, so an unknown class gives kErrNoClass even when those
        // are null. No out cell is written on either failure.
        if (!form.found) return kErrNoClass;
        if (instanceSize == nullptr || init == nullptr || destroy == nullptr) return kErrGeneric;
        *instanceSize = form.instanceSize;
        *init = form.init;
        *destroy = form.destroy;
        return kVekOk;
    });
}

BMP_EXPORT VekResult VEK_CALL DllGetInterface(HostObject* instance, const VekGuid* classId, const VekGuid* iid,
                                              void** out) {
    return Guarded([&] {
        if (iid == nullptr) return kErrGeneric;
        InterfaceSearch search{iid};
        WalkClassTable(classId, nullptr, &MatchInterface, &search);
        // An unknown class ends here as well, with kErrNoInterface and not kErrNoClass. *out is
        // untouched on this path; after it, the creator sets *out.
        if (search.creator == nullptr) return kErrNoInterface;
        if (instance == nullptr || out == nullptr) return kErrGeneric;
        return search.creator(instance, out);
    });
}

BMP_EXPORT VekResult VEK_CALL DllGetClassInfo(HostAllocator* allocator, ClassInfoEntry** list) {
    return Guarded([&] {
        if (allocator == nullptr || list == nullptr) return kErrGeneric;
        InfoList info;
        WalkClassTable(nullptr, &ListClass, &ListInterface, &info);
        // One class and five interfaces count to 6, so the block has room for 7 entries, the last
        // being the terminator. It comes from the caller's allocator and the module keeps no
        // pointer to it.
        void* block = allocator->ops->Allocate(allocator, (info.count + 1) * static_cast<uint32_t>(sizeof(ClassInfoEntry)));
        *list = static_cast<ClassInfoEntry*>(block);
        // *list has been stored by now, so the caller sees null when the allocation fails.
        if (block == nullptr) return kErrOutOfMemory;
        info.cursor = *list;
        // The same callbacks over the same table give exactly the number of entries counted above,
        // which keeps the cursor inside the block and leaves it on the terminator's place.
        WalkClassTable(nullptr, &ListClass, &ListInterface, &info);
        // The terminator: only its two ids are written.
        info.cursor->classId = VekGuid{};
        info.cursor->interfaceId = VekGuid{};
        return kVekOk;
    });
}

// Class objects are not offered: every request is refused, and the out cell is not written.
BMP_EXPORT VekResult VEK_CALL DllGetClassObject(const void*, const void*, void**) { return kErrNoClass; }

// Counts interface objects only; instance blocks belong to the host and do not hold the module. It
// needs no Guarded, as reading the atomic count cannot throw.
BMP_EXPORT VekResult VEK_CALL DllCanUnloadNow(void) { return LiveObjectCount() != 0 ? kErrInUse : kVekOk; }

}  // extern "C"
