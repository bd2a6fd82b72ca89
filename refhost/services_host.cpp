/*
 * Implements the services a module asks its host for: object creation, memory, format lookup and
 * file streams. The callback is the way in, since CreateHostObject makes the property list
 * factory, format services and file services on request. File services then turn a source number
 * into a stream by asking the environment for a backend. Faults come from the environment too, and
 * misuse goes to its ledger, so the objects here hold little state of their own.
 */
#include "refhost/services_host.h"

#include "refhost/environment.h"
#include "refhost/property_list_host.h"
#include "refhost/stream_host.h"

#include <cstdlib>
#include <cstring>

namespace refhost {
namespace {

VekResult VEK_CALL CallbackCreate(HostCallback* c, const VekGuid* classId, const VekGuid* iid, void** out) {
    return CallbackHost::From(c)->CreateHostObject(classId, iid, out);
}
void* VEK_CALL CallbackBeginResourceUse(HostCallback* c, void* module, uint32_t* cookie) {
    return CallbackHost::From(c)->BeginResourceUse(module, cookie);
}
VekResult VEK_CALL CallbackEndResourceUse(HostCallback* c, void* module, uint32_t cookie) {
    return CallbackHost::From(c)->EndResourceUse(module, cookie);
}
const HostCallbackOps kCallbackOps = {
    REFHOST_UNKNOWN_SLOTS(HostCallback), &CallbackCreate, &UnusedHostSlot, &CallbackBeginResourceUse,
    &CallbackEndResourceUse,
};

void* VEK_CALL AllocatorAllocate(HostAllocator* a, uint32_t size) { return AllocatorHost::From(a)->Allocate(size); }
VekResult VEK_CALL AllocatorFree(HostAllocator* a, void* block) { return AllocatorHost::From(a)->Free(block); }
const HostAllocatorOps kAllocatorOps = {REFHOST_UNKNOWN_SLOTS(HostAllocator), &AllocatorAllocate, &AllocatorFree};

VekResult VEK_CALL FormatLookup(HostFormatServices* f, const char* name, uint16_t* code) {
    return ImplOf<FormatServicesHost>(f)->LookupFormat(name, code);
}
const HostFormatServicesOps kFormatOps = {REFHOST_UNKNOWN_SLOTS(HostFormatServices), &FormatLookup};

VekResult VEK_CALL FilesCreateSource(HostFileServices* f, uint32_t source, const StreamRequest* request,
                                     HostStream** out) {
    return ImplOf<FileServicesHost>(f)->CreateSourceStream(source, request, out);
}
VekResult VEK_CALL FilesCreateFile(HostFileServices* f, const FileReference* file, HostStream** out) {
    return ImplOf<FileServicesHost>(f)->CreateFileStream(file, out);
}
VekResult VEK_CALL FilesGetPath(HostFileServices* f, uint32_t value, uint32_t size, char* buffer) {
    return ImplOf<FileServicesHost>(f)->GetFilePath(value, size, buffer);
}
// Position in the table decides which function a caller reaches. Six unused slots come before
// FilesCreateSource and three lie between FilesCreateFile and FilesGetPath; removing one would
// shift those after it.
const HostFileServicesOps kFileOps = {
    REFHOST_UNKNOWN_SLOTS(HostFileServices),
    &UnusedHostSlot,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &FilesCreateSource,
    &FilesCreateFile,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &UnusedHostSlot,
    &FilesGetPath,
};

}  // namespace

CallbackHost::CallbackHost(Environment& env) : HostObjectBase(env, "HostCallback"), facet_{{&kCallbackOps}, this} {}

VekResult CallbackHost::CreateHostObject(const VekGuid* classId, const VekGuid* iid, void** out) {
    if (classId == nullptr || iid == nullptr || out == nullptr) {
        env_.ledger().Misuse(id_, "CreateHostObject with a null id or cell");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::CreateHostObject);
    if (fault.fail) return fault.code;
    // An unknown class and an unknown interface get different codes, so the caller can tell which
    // id was not recognised.
    if (!VekGuidEqual(classId, &kHostServiceClassId)) return kErrNoClass;
    // Nothing is cached: asking twice for the same interface id makes two separate objects.
    if (VekGuidEqual(iid, &kIidHostPropertyListFactory)) {
        *out = env_.Make<PropertyListFactoryHost>().get();
    } else if (VekGuidEqual(iid, &kIidHostFormatServices)) {
        *out = env_.Make<FormatServicesHost>().get();
    } else if (VekGuidEqual(iid, &kIidHostFileServices)) {
        *out = env_.Make<FileServicesHost>().get();
    } else if (VekGuidEqual(iid, &kIidHostDialogService) && dialogService_ != nullptr) {
        // This service was made elsewhere and is handed out repeatedly, so it needs a reference
        // for each caller. Without it, the caller's Release would use up a reference it does not
        // own.
        dialogService_->ops->AddRef(dialogService_);
        *out = dialogService_;
    } else {
        return kErrNoInterface;
    }
    return kVekOk;
}

// Cookies count up from 0x5000, so the first use gets 0x5000 and the second 0x5001. The use is
// recorded even when the cookie pointer is null, and it then still counts as open.
void* CallbackHost::BeginResourceUse(void* moduleHandle, uint32_t* cookie) {
    ResourceUse use{moduleHandle, nextCookie_++};
    openUses_.push_back(use);
    lastModuleHandle_ = moduleHandle;
    if (cookie != nullptr) *cookie = use.cookie;
    return resourceModule_ != nullptr ? resourceModule_ : moduleHandle;
}

VekResult CallbackHost::EndResourceUse(void* moduleHandle, uint32_t cookie) {
    // Only the innermost use can end, and both its cookie and its handle must match. With 0x5000
    // and 0x5001 open, ending 0x5000 first is misuse and leaves both open.
    if (openUses_.empty() || openUses_.back().cookie != cookie || openUses_.back().moduleHandle != moduleHandle) {
        env_.ledger().Misuse(id_, "EndResourceUse without its BeginResourceUse, or out of order");
        return kErrGeneric;
    }
    openUses_.pop_back();
    return kVekOk;
}

AllocatorHost::AllocatorHost(Environment& env)
    : HostObjectBase(env, "HostAllocator"), facet_{{&kAllocatorOps}, this} {}

void* AllocatorHost::Allocate(uint32_t size) {
    // Counted before the fault decision, so allocations() and lastSize() include requests that are
    // refused.
    ++allocations_;
    lastSize_ = size;
    if (env_.faults().Next(HostOp::Allocate).fail) return nullptr;
    // malloc(0) may return null, which the caller would take for a failed allocation, so one byte
    // is requested instead. The ledger still records the size asked for, 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) env_.ledger().BlockAllocated(block, size);
    return block;
}

VekResult AllocatorHost::Free(void* block) {
    // Freeing null does nothing and succeeds, as with the C library's free.
    if (block == nullptr) return kVekOk;
    // The ledger is asked before the memory is touched: a block it does not accept is never passed
    // to std::free.
    if (!env_.ledger().BlockFreed(block)) return kErrGeneric;
    std::free(block);
    return kVekOk;
}

FormatServicesHost::FormatServicesHost(Environment& env)
    : HostObjectBase(env, "HostFormatServices"), facet_{{&kFormatOps}, this} {}

VekResult FormatServicesHost::LookupFormat(const char* name, uint16_t* code) {
    if (!CheckAlive("LookupFormat")) return kErrGeneric;
    if (name == nullptr || code == nullptr) {
        env_.ledger().Misuse(id_, "LookupFormat with a null name or cell");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::LookupFormat);
    if (fault.fail) return fault.code;
    // One name is known, compared exactly and with case. For another name *code is left unwritten.
    if (std::strcmp(name, kVekCfFormat_TranslateBMP) != 0) return kErrGeneric;
    *code = env_.bmpFormatCode();
    return kVekOk;
}

FileServicesHost::FileServicesHost(Environment& env)
    : HostObjectBase(env, "HostFileServices"), facet_{{&kFileOps}, this} {}

VekResult FileServicesHost::CreateSourceStream(uint32_t source, const StreamRequest* request, HostStream** out) {
    if (!CheckAlive("CreateSourceStream")) return kErrGeneric;
    if (request == nullptr || out == nullptr) {
        env_.ledger().Misuse(id_, "CreateSourceStream with a null request or cell");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::CreateSourceStream);
    if (fault.fail) return fault.code;
    // Recorded after the fault decision but before the source is looked up. An injected failure
    // therefore leaves no record, while a request for a source without a backend does.
    env_.RecordStreamRequest(*request);
    // The backend is obtained first so that no stream object is made when there is none. On
    // success the stream takes ownership of it.
    std::unique_ptr<StreamBackend> backend = env_.SourceBackend(source);
    if (!backend) return kErrGeneric;
    *out = env_.Make<StreamHost>(std::move(backend)).get();
    return kVekOk;
}

VekResult FileServicesHost::CreateFileStream(const FileReference* file, HostStream** out) {
    if (!CheckAlive("CreateFileStream")) return kErrGeneric;
    if (file == nullptr || out == nullptr) {
        env_.ledger().Misuse(id_, "CreateFileStream with a null reference or cell");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::CreateFileStream);
    if (fault.fail) return fault.code;
    // The reference's value is looked up just as CreateSourceStream looks up its source number, so
    // both ways lead to the same backends. There is no stream request to record here.
    std::unique_ptr<StreamBackend> backend = env_.SourceBackend(file->value);
    if (!backend) return kErrGeneric;
    *out = env_.Make<StreamHost>(std::move(backend)).get();
    return kVekOk;
}

VekResult FileServicesHost::GetFilePath(uint32_t value, uint32_t size, char* buffer) {
    if (!CheckAlive("GetFilePath")) return kErrGeneric;
    if (buffer == nullptr) {
        env_.ledger().Misuse(id_, "GetFilePath with a null buffer");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::GetFilePath);
    if (fault.fail) return fault.code;
    const std::string* path = env_.SourcePath(value);
    // The extra byte is for the NUL: a path of 10 characters needs a size of 11. A buffer that is
    // too small gets nothing, not a cut-off path.
    if (path == nullptr || path->size() + 1 > size) return kErrGeneric;
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return kVekOk;
}

}  // namespace refhost
