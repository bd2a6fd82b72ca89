#include "refhost/stream_host.h"

#include "refhost/environment.h"

#include <algorithm>
#include <cstring>

namespace refhost {
namespace {

class MemoryStreamBackend : public StreamBackend {
public:
    explicit MemoryStreamBackend(MemoryFilePtr file) : file_(std::move(file)) {}
    bool Open(bool) override { return true; }
    void Close() override {}
    uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) override {
        const auto& bytes = file_->bytes;
        if (position >= static_cast<int64_t>(bytes.size())) return 0;
        size_t available = bytes.size() - static_cast<size_t>(position);
        size_t n = std::min<size_t>(available, count);
        std::memcpy(buffer, bytes.data() + position, n);
        return static_cast<uint32_t>(n);
    }
    uint32_t WriteAt(int64_t position, const void* buffer, uint32_t count) override {
        auto& bytes = file_->bytes;
        const auto* data = static_cast<const uint8_t*>(buffer);
        const size_t at = static_cast<size_t>(position);
        // A gap past the end reads as zeros; bytes written at the end are
        // appended, not zeroed first and then overwritten.
        if (bytes.size() < at) bytes.resize(at, 0);
        const size_t overlap = std::min<size_t>(bytes.size() - at, count);
        if (overlap != 0) std::memcpy(bytes.data() + at, data, overlap);
        bytes.insert(bytes.end(), data + overlap, data + count);
        return count;
    }

private:
    MemoryFilePtr file_;
};

class FileStreamBackend : public StreamBackend {
public:
    explicit FileStreamBackend(std::string path) : path_(std::move(path)) {}
    ~FileStreamBackend() override { Close(); }
    bool Open(bool forWriting) override {
        if (forWriting) {
            file_ = std::fopen(path_.c_str(), "r+b");
            if (file_ == nullptr) file_ = std::fopen(path_.c_str(), "w+b");
        } else {
            file_ = std::fopen(path_.c_str(), "rb");
        }
        filePosition_ = 0;
        return file_ != nullptr;
    }
    void Close() override {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }
    uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) override {
        if (!SeekTo(position)) return 0;
        size_t n = std::fread(buffer, 1, count, file_);
        filePosition_ = position + static_cast<int64_t>(n);
        if (n < count) filePosition_ = -1;  // at the end or failed: seek again next time
        return static_cast<uint32_t>(n);
    }
    uint32_t WriteAt(int64_t position, const void* buffer, uint32_t count) override {
        if (!SeekTo(position)) return 0;
        size_t n = std::fwrite(buffer, 1, count, file_);
        filePosition_ = (n == count) ? position + static_cast<int64_t>(n) : -1;
        return static_cast<uint32_t>(n);
    }
    void Flush() override {
        if (file_ != nullptr) std::fflush(file_);
    }

private:
    // Switching between reading and writing needs a seek in between, so
    // any position change, and any direction change, goes through fseek.
    bool SeekTo(int64_t position) {
        if (file_ == nullptr) return false;
        if (position > 0x7FFFFFFF) return false;
        filePosition_ = -1;
        if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
        filePosition_ = position;
        return true;
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    int64_t filePosition_ = -1;
};

}  // namespace

std::unique_ptr<StreamBackend> MemoryBackend(MemoryFilePtr file) {
    return std::make_unique<MemoryStreamBackend>(std::move(file));
}

std::unique_ptr<StreamBackend> FileBackend(const std::string& path) {
    return std::make_unique<FileStreamBackend>(path);
}

namespace {

VekResult VEK_CALL StreamOpen(HostStream* s, int32_t mode, int32_t flag) { return StreamHost::From(s)->Open(mode, flag); }
VekResult VEK_CALL StreamClose(HostStream* s) { return StreamHost::From(s)->Close(); }
VekResult VEK_CALL StreamRead(HostStream* s, void* b, uint32_t n, uint32_t* got) {
    return StreamHost::From(s)->Read(b, n, got, false);
}
VekResult VEK_CALL StreamPeek(HostStream* s, void* b, uint32_t n, uint32_t* got) {
    return StreamHost::From(s)->Read(b, n, got, true);
}
VekResult VEK_CALL StreamWrite(HostStream* s, const void* b, uint32_t n, uint32_t* written) {
    return StreamHost::From(s)->Write(b, n, written);
}
VekResult VEK_CALL StreamGetPosition(HostStream* s, int32_t* p) { return StreamHost::From(s)->GetPosition(p); }
VekResult VEK_CALL StreamSetPosition(HostStream* s, int32_t p) { return StreamHost::From(s)->SetPosition(p); }
VekResult VEK_CALL StreamFlush(HostStream* s) { return StreamHost::From(s)->Flush(); }

const HostStreamOps kStreamOps = {
    REFHOST_UNKNOWN_SLOTS(HostStream), &StreamOpen, &StreamClose, &StreamRead,       &StreamPeek,     &StreamWrite,
    &StreamGetPosition,                &StreamSetPosition, &UnusedHostSlot, &StreamFlush,
};

}  // namespace

StreamHost::StreamHost(Environment& env, std::unique_ptr<StreamBackend> backend)
    : HostObjectBase(env, "HostStream", true), facet_{{&kStreamOps}, this}, backend_(std::move(backend)) {}

void StreamHost::OnLastRelease() {
    // The ledger has recorded a stream released while open; the file itself
    // is not left open behind it.
    if (open_) backend_->Close();
    open_ = false;
    backend_.reset();
}

VekResult StreamHost::Open(int32_t mode, int32_t flag) {
    if (!CheckAlive("Open")) return kErrGeneric;
    FaultDecision fault = env_.faults().Next(HostOp::Open);
    if (fault.fail) return fault.code;
    if (open_) {
        env_.ledger().Misuse(id_, "Open of an open stream");
        return kErrGeneric;
    }
    if ((mode != kStreamRead && mode != kStreamWrite) || flag != kStreamOpenFlag) {
        env_.ledger().Misuse(id_, "Open with mode " + std::to_string(mode) + ", flag " + std::to_string(flag));
        return kErrGeneric;
    }
    if (!backend_->Open(mode == kStreamWrite)) return kErrGeneric;
    env_.ledger().StreamOpened(id_);
    open_ = true;
    writable_ = (mode == kStreamWrite);
    position_ = 0;
    return kVekOk;
}

VekResult StreamHost::Close() {
    if (!CheckAlive("Close")) return kErrGeneric;
    // Closing a stream whose Open failed is allowed (a writer closes its
    // stream on every path); closing one twice is not.
    if (!open_) {
        if (closed_) env_.ledger().Misuse(id_, "second Close");
        return kErrGeneric;
    }
    closed_ = true;
    backend_->Close();
    env_.ledger().StreamClosed(id_);
    open_ = false;
    const FaultDecision fault = env_.faults().Next(HostOp::Close);
    return fault.fail ? fault.code : kVekOk;
}

VekResult StreamHost::Read(void* buffer, uint32_t count, uint32_t* got, bool peek) {
    if (!CheckAlive(peek ? "Peek" : "Read")) return kErrGeneric;
    if (got == nullptr || (buffer == nullptr && count != 0)) {
        env_.ledger().Misuse(id_, "Read or Peek with a null cell");
        return kErrGeneric;
    }
    *got = 0;
    FaultDecision fault = env_.faults().Next(peek ? HostOp::Peek : HostOp::Read);
    if (fault.fail) return fault.code;
    if (!open_) {
        env_.ledger().Misuse(id_, "Read of a stream that is not open");
        return kErrGeneric;
    }
    if (fault.shorten) count = std::min(count, fault.limit);
    uint32_t n = count == 0 ? 0 : backend_->ReadAt(position_, buffer, count);
    if (!peek) position_ += n;
    *got = n;
    return kVekOk;
}

VekResult StreamHost::Write(const void* buffer, uint32_t count, uint32_t* written) {
    if (!CheckAlive("Write")) return kErrGeneric;
    if (written == nullptr || (buffer == nullptr && count != 0)) {
        env_.ledger().Misuse(id_, "Write with a null cell");
        return kErrGeneric;
    }
    *written = 0;
    FaultDecision fault = env_.faults().Next(HostOp::Write);
    if (fault.fail) return fault.code;
    if (!open_ || !writable_) {
        env_.ledger().Misuse(id_, "Write to a stream not open for writing");
        return kErrGeneric;
    }
    if (fault.shorten) count = std::min(count, fault.limit);
    if (position_ + count > 0x7FFFFFFF) return kErrGeneric;
    uint32_t n = count == 0 ? 0 : backend_->WriteAt(position_, buffer, count);
    position_ += n;
    *written = n;
    return kVekOk;
}

VekResult StreamHost::GetPosition(int32_t* position) {
    if (!CheckAlive("GetPosition")) return kErrGeneric;
    if (position == nullptr) {
        env_.ledger().Misuse(id_, "GetPosition with a null cell");
        return kErrGeneric;
    }
    FaultDecision fault = env_.faults().Next(HostOp::GetPosition);
    if (fault.fail) return fault.code;
    if (!open_) return kErrGeneric;
    *position = static_cast<int32_t>(position_);
    return kVekOk;
}

VekResult StreamHost::SetPosition(int32_t position) {
    if (!CheckAlive("SetPosition")) return kErrGeneric;
    FaultDecision fault = env_.faults().Next(HostOp::SetPosition);
    if (fault.fail) return fault.code;
    if (!open_ || position < 0) return kErrGeneric;
    position_ = position;
    return kVekOk;
}

VekResult StreamHost::Flush() {
    if (!CheckAlive("Flush")) return kErrGeneric;
    if (open_) backend_->Flush();
    const FaultDecision fault = env_.faults().Next(HostOp::Flush);
    return fault.fail ? fault.code : kVekOk;
}

}  // namespace refhost
