// The stored-row buffer of a write: made once per image and reused for
// every row, instead of one allocation a row. It belongs to the write in
// progress (WriteImageToStream), which installs it for its instance on the
// calling thread for as long as the source pushes; the receptor finds it
// from there. The instance block has no field to spare for it, and a
// buffer kept per thread beyond the write would outlive it (and, in a
// module that is unloaded, its own code).
#pragma once

#include "frame/codec_instance.h"

#include <cstdint>
#include <vector>

namespace bmp {

class WriteRowBuffer {
public:
    // Installs the buffer for `codec` on this thread; the one installed
    // before (a write on another instance that this one runs inside) comes
    // back when this one goes.
    explicit WriteRowBuffer(const CodecInstance& codec);
    ~WriteRowBuffer();
    WriteRowBuffer(const WriteRowBuffer&) = delete;
    WriteRowBuffer& operator=(const WriteRowBuffer&) = delete;

    // At least `bytes` bytes of the buffer of codec's write on this thread,
    // or null when none is installed here (rows pushed from another thread)
    // or it cannot grow. Its contents are whatever the last row left.
    static uint8_t* For(const CodecInstance& codec, size_t bytes);

private:
    const CodecInstance& codec_;
    WriteRowBuffer* previous_;
    std::vector<uint8_t> bytes_;
};

}  // namespace bmp
