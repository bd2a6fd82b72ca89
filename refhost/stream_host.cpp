/*
 * Gives a module a stream over bytes in memory or a file on disk. StreamHost keeps the position,
 * the open state and the checks, and passes an explicit position with each ReadAt or WriteAt, so a
 * backend need not follow seeks. Calls ask the environment for a fault decision, which can fail
 * them or cut a read or write short. Open must succeed before data can move, and the last release
 * closes a stream still open and drops its backend.
 */
#include "refhost/stream_host.h"

#include "refhost/environment.h"
#include "refhost/file_names.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace refhost {
namespace {

// Works directly on the file object's bytes. Opening does not empty them and closing does not
// discard them, so a later open finds what was written earlier.
class MemoryStreamBackend : public StreamBackend {
public:
    explicit MemoryStreamBackend(MemoryFilePtr file) : file_(std::move(file)) {}
    bool Open(bool) override { return true; }
    bool Close() override { return true; }
    uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) override {
        const auto& bytes = file_->bytes;
        // Reading at or past the end gives 0 bytes. The test also keeps the subtraction below from
        // wrapping around.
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
        // The write is split at the current end. Six bytes at position 8 of a 10-byte file
        // overwrite 2 and append 4, making 14.
        const size_t overlap = std::min<size_t>(bytes.size() - at, count);
        if (overlap != 0) std::memcpy(bytes.data() + at, data, overlap);
        bytes.insert(bytes.end(), data + overlap, data + count);
        return count;
    }

private:
    MemoryFilePtr file_;
};

// Wraps a C FILE and remembers where it stands, so that sequential access can skip fseek. The
// destructor closes the file before the members go, which matters because the FILE uses buffer_
// until then.
class FileStreamBackend : public StreamBackend {
public:
    FileStreamBackend(std::string path, platform::FileNames names) : path_(std::move(path)), names_(names) {}
    ~FileStreamBackend() override { Close(); }
    bool Open(bool forWriting) override {
        if (forWriting) {
            // "r+b" keeps the contents of an existing file but cannot create one. "w+b" creates
            // it, and would empty an existing one, so it is tried second.
            file_ = platform::OpenFile(path_, "r+b", names_);
            if (file_ == nullptr) file_ = platform::OpenFile(path_, "w+b", names_);
        } else {
            file_ = platform::OpenFile(path_, "rb", names_);
        }
        if (file_ == nullptr) return Failed();
        // Rows are written one after another: a large buffer makes few system
        // calls (the C library's own is a single disk block).
        buffer_.resize(kBufferBytes);
        // setvbuf has to come before any other operation on the newly opened file.
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
        // A new file stands at 0 with no direction yet, so a first read or write at 0 needs no
        // seek.
        filePosition_ = 0;
        last_ = Direction::kNone;
        return true;
    }
    bool Close() override {
        if (file_ == nullptr) return true;
        // fclose writes out what is still buffered, so a failure here can mean lost data and must
        // be reported.
        const bool ok = std::fclose(file_) == 0;
        // Cleared even when fclose failed, since the FILE may not be used again. A further Close
        // then simply returns true.
        file_ = nullptr;
        return ok || Failed();
    }
    uint32_t ReadAt(int64_t position, void* buffer, uint32_t count) override {
        if (!MoveTo(position, Direction::kRead)) return 0;
        size_t n = std::fread(buffer, 1, count, file_);
        filePosition_ = position + static_cast<int64_t>(n);
        if (n < count) {
            // A short read at the end of the file is normal; only a real error is kept for
            // LastError.
            if (std::ferror(file_)) Failed();
            filePosition_ = -1;  // at the end or failed: seek again next time
        }
        return static_cast<uint32_t>(n);
    }
    uint32_t WriteAt(int64_t position, const void* buffer, uint32_t count) override {
        if (!MoveTo(position, Direction::kWrite)) return 0;
        size_t n = std::fwrite(buffer, 1, count, file_);
        filePosition_ = position + static_cast<int64_t>(n);
        if (n < count) {
            Failed();
            // After a short write the true position is unknown. No valid position equals -1, so
            // the next call has to seek.
            filePosition_ = -1;
        }
        return static_cast<uint32_t>(n);
    }
    bool Flush() override { return file_ == nullptr || std::fflush(file_) == 0 || Failed(); }
    std::string LastError() const override { return error_; }

private:
    enum class Direction { kNone, kRead, kWrite };
    static constexpr size_t kBufferBytes = 1 << 16;

    // Sequential reads or writes go on without a seek: a seek of a stream
    // open for both makes the C library read the block back. A change of
    // position, or between reading and writing (which needs a seek in
    // between), goes through fseek.
    bool MoveTo(int64_t position, Direction direction) {
        if (file_ == nullptr) return false;
        // After reading 100 bytes at 0, a read at 100 goes straight on, but a write at 100 seeks
        // although the position is the same.
        if (position == filePosition_ && (last_ == direction || last_ == Direction::kNone)) {
            last_ = direction;
            return true;
        }
        // fseek takes a long, which has 32 bits on some platforms, Windows among them, so larger
        // positions are refused before the cast.
        if (position > 0x7FFFFFFF) return false;
        // Marked unknown before the seek, so that a failed one does not leave a stale position to
        // be trusted next time.
        filePosition_ = -1;
        if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return Failed();
        filePosition_ = position;
        last_ = direction;
        return true;
    }
    // Keeps the first failure's words; always false.
    bool Failed() {
        // Later failures often follow from the first, so its message is kept. Returning false lets
        // callers end with "|| Failed()".
        if (error_.empty()) error_ = platform::LastFileError();
        return false;
    }

    std::string path_;
    platform::FileNames names_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;  // the file's buffer, until it is closed
    int64_t filePosition_ = -1;
    Direction last_ = Direction::kNone;
    std::string error_;
};

}  // namespace

std::unique_ptr<StreamBackend> MemoryBackend(MemoryFilePtr file) {
    return std::make_unique<MemoryStreamBackend>(std::move(file));
}

std::unique_ptr<StreamBackend> FileBackend(const std::string& path, platform::FileNames names) {
    return std::make_unique<FileStreamBackend>(path, names);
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

// The order is the table's layout: the unused slot between StreamSetPosition and StreamFlush keeps
// StreamFlush in its place.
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
    // backend_ is null from here on, so the methods must pass CheckAlive before they use it.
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
    // A failed open changes neither the ledger nor open_, so the stream still counts as never
    // opened.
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
        // closed_ tells a repeated Close from one after a failed Open. Both return an error, but
        // only the repeat is misuse.
        if (closed_) env_.ledger().Misuse(id_, "second Close");
        return kErrGeneric;
    }
    closed_ = true;
    const bool written = backend_->Close();
    env_.ledger().StreamClosed(id_);
    open_ = false;
    // Asked after the real close, so an injected failure changes just the answer: the backend is
    // closed and the ledger informed either way.
    const FaultDecision fault = env_.faults().Next(HostOp::Close);
    if (fault.fail) return fault.code;
    return written ? kVekOk : kErrGeneric;
}

VekResult StreamHost::Read(void* buffer, uint32_t count, uint32_t* got, bool peek) {
    if (!CheckAlive(peek ? "Peek" : "Read")) return kErrGeneric;
    if (got == nullptr || (buffer == nullptr && count != 0)) {
        env_.ledger().Misuse(id_, "Read or Peek with a null cell");
        return kErrGeneric;
    }
    *got = 0;
    FaultDecision fault = env_.faults().Next(peek ? HostOp::Peek : HostOp::Read);
    // A plain fault stops here. One that also shortens goes on to move some data first and returns
    // its code at the end.
    if (fault.fail && !fault.shorten) return fault.code;
    if (!open_) {
        env_.ledger().Misuse(id_, "Read of a stream that is not open");
        return kErrGeneric;
    }
    // With count 100 and a limit of 40, at most 40 bytes are read. If the fault also fails, the
    // caller gets its code together with *got and an advanced position.
    if (fault.shorten) count = std::min(count, fault.limit);
    // A count of 0 never reaches the backend, which is why a null buffer is accepted with it.
    uint32_t n = count == 0 ? 0 : backend_->ReadAt(position_, buffer, count);
    // A peek leaves the position alone, so the next read passes the same one and the file backend
    // seeks back for it.
    if (!peek) position_ += n;
    *got = n;
    // Reaching the end is no error: the result is kVekOk with *got below the count, down to 0.
    return fault.fail ? fault.code : kVekOk;
}

VekResult StreamHost::Write(const void* buffer, uint32_t count, uint32_t* written) {
    if (!CheckAlive("Write")) return kErrGeneric;
    if (written == nullptr || (buffer == nullptr && count != 0)) {
        env_.ledger().Misuse(id_, "Write with a null cell");
        return kErrGeneric;
    }
    *written = 0;
    FaultDecision fault = env_.faults().Next(HostOp::Write);
    if (fault.fail && !fault.shorten) return fault.code;
    if (!open_ || !writable_) {
        env_.ledger().Misuse(id_, "Write to a stream not open for writing");
        return kErrGeneric;
    }
    if (fault.shorten) count = std::min(count, fault.limit);
    // Positions are handed out as int32_t, so a write may end at 0x7FFFFFFF but not beyond. The
    // check uses the count after shortening and refuses the write whole.
    if (position_ + count > 0x7FFFFFFF) return kErrGeneric;
    uint32_t n = count == 0 ? 0 : backend_->WriteAt(position_, buffer, count);
    // Moves by what was really written. A short write by the backend still returns kVekOk, so
    // callers have to compare *written with their count.
    position_ += n;
    *written = n;
    return fault.fail ? fault.code : kVekOk;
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
    // A position past the end is accepted. Nothing is sought here; the backend sees the new
    // position with the next read or write.
    if (!open_ || position < 0) return kErrGeneric;
    position_ = position;
    return kVekOk;
}

VekResult StreamHost::Flush() {
    if (!CheckAlive("Flush")) return kErrGeneric;
    // The real flush runs before the fault decision, so data is passed on even when a failure is
    // injected. A stream that is not open has nothing to flush and succeeds.
    const bool flushed = !open_ || backend_->Flush();
    const FaultDecision fault = env_.faults().Next(HostOp::Flush);
    if (fault.fail) return fault.code;
    return flushed ? kVekOk : kErrGeneric;
}

}  // namespace refhost
