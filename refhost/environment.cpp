/*
 * Sets up the host objects a module runs against and keeps the file sources a test registers. Each
 * source gets a number, from which SourceBackend makes a backend by the source's kind; the two
 * stream makers skip the numbers and build a stream directly. At the end, Problems gathers what
 * the ledger and the callback noticed.
 */
#include "refhost/environment.h"

#include "refhost/dialog_host.h"
#include "refhost/stream_host.h"

namespace refhost {

Environment::Environment(const ModuleLibrary& module, platform::FileNames names)
    : module_(module), fileNames_(names) {
    callback_ = &Make<CallbackHost>();
    allocator_ = &Make<AllocatorHost>();
    // The environment keeps using both objects itself, so the ledger is told that the host holds
    // them.
    ledger_.HeldByHost(callback_->id());
    ledger_.HeldByHost(allocator_->id());
}

Environment::~Environment() = default;

// Not part of the constructor: a test that wants dialogs calls this first, then queues scripts on
// the host it returns.
DialogHost& Environment::InstallDialogHost() {
    DialogHost& dialogs = Make<DialogHost>();
    ledger_.HeldByHost(dialogs.id());
    callback_->setDialogService(dialogs.get());
    return dialogs;
}

uint32_t Environment::AddMemorySource(MemoryFilePtr file) {
    // The three Add methods share this counter, so a number names one source whatever its kind.
    uint32_t value = nextSource_++;
    sources_[value] = Source{std::move(file), std::string(), nullptr};
    return value;
}

uint32_t Environment::AddPathSource(const std::string& path) {
    uint32_t value = nextSource_++;
    sources_[value] = Source{nullptr, path, nullptr};
    return value;
}

uint32_t Environment::AddBackendSource(std::function<std::unique_ptr<StreamBackend>()> make) {
    uint32_t value = nextSource_++;
    sources_[value] = Source{nullptr, std::string(), std::move(make)};
    return value;
}

std::unique_ptr<StreamBackend> Environment::SourceBackend(uint32_t value) const {
    auto found = sources_.find(value);
    if (found == sources_.end()) return nullptr;
    // The kind is told by which member is set; a path source is one with neither a maker nor a
    // memory file.
    if (found->second.make) return found->second.make();
    if (found->second.memory) return MemoryBackend(found->second.memory);
    return FileBackend(found->second.path, fileNames_);
}

const std::string* Environment::SourcePath(uint32_t value) const {
    auto found = sources_.find(value);
    if (found == sources_.end() || found->second.memory || found->second.make) return nullptr;
    // Points into the stored entry, so it holds only while that entry does.
    return &found->second.path;
}

StreamHost& Environment::NewMemoryStream(MemoryFilePtr file) { return Make<StreamHost>(MemoryBackend(std::move(file))); }

StreamHost& Environment::NewFileStream(const std::string& path) {
    return Make<StreamHost>(FileBackend(path, fileNames_));
}

std::vector<std::string> Environment::Problems() const {
    std::vector<std::string> problems = ledger_.Problems();
    // The ledger does not report these, so an unbalanced count is added as a line of its own.
    if (callback_->openResourceUses() != 0)
        problems.push_back(std::to_string(callback_->openResourceUses()) + " BeginResourceUse without EndResourceUse");
    return problems;
}

std::string Environment::Report() const { return JoinLines(Problems()); }

}  // namespace refhost
