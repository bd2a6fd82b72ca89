// The host's services: the callback that makes them, the allocator, format
// lookup and file services.
#pragma once

#include "host/host_dialog.h"
#include "refhost/host_object.h"

#include <vector>

namespace refhost {

class CallbackHost : public HostObjectBase {
public:
    explicit CallbackHost(Environment& env);
    HostCallback* get() { return &facet_.iface; }
    static CallbackHost* From(HostCallback* c) { return ImplOf<CallbackHost>(c); }

    VekResult CreateHostObject(const VekGuid* classId, const VekGuid* iid, void** out);
    void* BeginResourceUse(void* moduleHandle, uint32_t* cookie);
    VekResult EndResourceUse(void* moduleHandle, uint32_t cookie);

    // Uses begun and not yet ended; they nest, and end innermost first.
    int openResourceUses() const { return static_cast<int>(openUses_.size()); }
    void* lastModuleHandle() const { return lastModuleHandle_; }
    // What BeginResourceUse answers; by default the handle it is given.
    void setResourceModule(void* handle) { resourceModule_ = handle; }
    // The dialog service CreateHostObject hands out (a new reference each
    // time); without one that interface id is answered kErrNoInterface.
    void setDialogService(HostDialogService* service) { dialogService_ = service; }

private:
    Facet<HostCallback> facet_;
    struct ResourceUse {
        void* moduleHandle;
        uint32_t cookie;
    };
    std::vector<ResourceUse> openUses_;
    uint32_t nextCookie_ = 0x5000;
    void* lastModuleHandle_ = nullptr;
    void* resourceModule_ = nullptr;
    HostDialogService* dialogService_ = nullptr;
};

class AllocatorHost : public HostObjectBase {
public:
    explicit AllocatorHost(Environment& env);
    HostAllocator* get() { return &facet_.iface; }
    static AllocatorHost* From(HostAllocator* a) { return ImplOf<AllocatorHost>(a); }

    void* Allocate(uint32_t size);
    VekResult Free(void* block);
    uint64_t allocations() const { return allocations_; }
    uint32_t lastSize() const { return lastSize_; }

private:
    Facet<HostAllocator> facet_;
    uint64_t allocations_ = 0;
    uint32_t lastSize_ = 0;
};

class FormatServicesHost : public HostObjectBase {
public:
    explicit FormatServicesHost(Environment& env);
    HostFormatServices* get() { return &facet_.iface; }
    VekResult LookupFormat(const char* name, uint16_t* code);

private:
    Facet<HostFormatServices> facet_;
};

class FileServicesHost : public HostObjectBase {
public:
    explicit FileServicesHost(Environment& env);
    HostFileServices* get() { return &facet_.iface; }
    VekResult CreateSourceStream(uint32_t source, const StreamRequest* request, HostStream** out);
    VekResult CreateFileStream(const FileReference* file, HostStream** out);
    VekResult GetFilePath(uint32_t value, uint32_t size, char* buffer);

private:
    Facet<HostFileServices> facet_;
};

}  // namespace refhost
