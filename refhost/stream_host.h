// HostStream over memory or over a real file. Reads and writes happen at
// the stream's position; SetPosition may pass the end, and a Write there
// extends the stream (the gap reads as zeros).
#pragma once

#include "refhost/file_names.h"
#include "refhost/host_object.h"
#include "refhost/memory_file.h"

#include <cstdio>
#include <memory>
#include <string>

namespace refhost {

class StreamBackend {
public:
    virtual ~StreamBackend() = default;
    virtual bool Open(bool forWriting) = 0;
    // False when buffered bytes could not be written out.
    virtual bool Close() = 0;
    virtual uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) = 0;
    virtual uint32_t WriteAt(int64_t position, const void* buffer, uint32_t count) = 0;
    virtual bool Flush() { return true; }
    // The operating system's words for the first failure, if any.
    virtual std::string LastError() const { return std::string(); }
};

std::unique_ptr<StreamBackend> MemoryBackend(MemoryFilePtr file);
// A file opened for reading, or for writing in place (made when missing).
std::unique_ptr<StreamBackend> FileBackend(const std::string& path,
                                           platform::FileNames names = platform::FileNames::kNarrow);

class StreamHost : public HostObjectBase {
public:
    StreamHost(Environment& env, std::unique_ptr<StreamBackend> backend);
    HostStream* get() { return &facet_.iface; }
    static StreamHost* From(HostStream* stream) { return ImplOf<StreamHost>(stream); }

    bool isOpen() const { return open_; }
    int64_t position() const { return position_; }
    // Why a file operation failed, as the operating system says it (empty
    // for memory streams and when nothing failed).
    std::string osError() const { return backend_ ? backend_->LastError() : std::string(); }

    VekResult Open(int32_t mode, int32_t flag);
    VekResult Close();
    VekResult Read(void* buffer, uint32_t count, uint32_t* got, bool peek);
    VekResult Write(const void* buffer, uint32_t count, uint32_t* written);
    VekResult GetPosition(int32_t* position);
    VekResult SetPosition(int32_t position);
    VekResult Flush();

protected:
    void OnLastRelease() override;

private:
    Facet<HostStream> facet_;
    std::unique_ptr<StreamBackend> backend_;
    bool open_ = false;
    bool writable_ = false;
    bool closed_ = false;
    int64_t position_ = 0;
};

}  // namespace refhost
