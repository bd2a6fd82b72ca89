// One host session: the loaded module, the ledger, the fault plan, the
// host's callback and allocator, the sources that 32-bit references name,
// and every host object handed out. Objects live until the environment ends.
// An environment is used from one thread at a time.
#pragma once

#include "refhost/faults.h"
#include "refhost/file_names.h"
#include "refhost/ledger.h"
#include "refhost/memory_file.h"
#include "refhost/module_library.h"
#include "refhost/services_host.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace refhost {

class DialogHost;
class StreamBackend;
class StreamHost;

class Environment {
public:
    // `names`: how path sources and file streams name their files; by
    // default as the module names the paths it is given, kUtf8 for a host
    // that gives the module no paths and wants every name to work
    // (file_names.h).
    explicit Environment(const ModuleLibrary& module, platform::FileNames names = platform::FileNames::kNarrow);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    const ModuleLibrary& module() const { return module_; }
    Ledger& ledger() { return ledger_; }
    FaultPlan& faults() { return faults_; }
    CallbackHost& callback() { return *callback_; }
    AllocatorHost& allocator() { return *allocator_; }

    // Makes a host object owned by this environment, with one reference
    // held by whoever receives it.
    template <class T, class... Args>
    T& Make(Args&&... args) {
        auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *object;
        objects_.push_back(std::move(object));
        return ref;
    }

    // Gives the callback a dialog service with a scripted user; the
    // environment keeps its one reference.
    DialogHost& InstallDialogHost();

    // Sources named by 32-bit values: read sources, file reference values
    // (a memory source serves CreateFileStream too; only paths have a path).
    uint32_t AddMemorySource(MemoryFilePtr file);
    uint32_t AddPathSource(const std::string& path);
    FileReference PathReference(const std::string& path) { return {kFileRefPath, AddPathSource(path)}; }
    // A source served by a backend of the caller's: `make` gives a new one
    // each time the module opens the source.
    uint32_t AddBackendSource(std::function<std::unique_ptr<StreamBackend>()> make);
    std::unique_ptr<StreamBackend> SourceBackend(uint32_t value) const;
    const std::string* SourcePath(uint32_t value) const;

    // A new, unopened stream with one reference for the caller.
    StreamHost& NewMemoryStream(MemoryFilePtr file);
    StreamHost& NewFileStream(const std::string& path);

    // What LookupFormat answers for the BMP format name.
    uint16_t bmpFormatCode() const { return 0x2B4D; }
    void RecordStreamRequest(const StreamRequest& request) { lastRequest_ = request; }
    const std::optional<StreamRequest>& lastStreamRequest() const { return lastRequest_; }

    // Everything out of balance: ledger problems and resource uses left open.
    std::vector<std::string> Problems() const;
    std::string Report() const;

private:
    struct Source {
        MemoryFilePtr memory;
        std::string path;
        std::function<std::unique_ptr<StreamBackend>()> make;
    };

    const ModuleLibrary& module_;
    Ledger ledger_;
    FaultPlan faults_;
    std::vector<std::unique_ptr<HostObjectBase>> objects_;
    CallbackHost* callback_ = nullptr;
    AllocatorHost* allocator_ = nullptr;
    std::map<uint32_t, Source> sources_;
    platform::FileNames fileNames_;
    uint32_t nextSource_ = 0x100;
    std::optional<StreamRequest> lastRequest_;
};

}  // namespace refhost
