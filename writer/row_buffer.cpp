/*
 * Keeps a thread's installed buffers as a stack linked through previous_, which For searches from
 * the newest by the address of the codec instance.
 */
#include "writer/row_buffer.h"

#include <new>

namespace bmp {
namespace {

// A plain pointer: nothing to destroy when a thread ends.
thread_local WriteRowBuffer* installed = nullptr;

}  // namespace

WriteRowBuffer::WriteRowBuffer(const CodecInstance& codec) : codec_(codec), previous_(installed) { installed = this; }

// Buffers on one thread must go in reverse order of construction, or installed would end up
// pointing at a destroyed one.
WriteRowBuffer::~WriteRowBuffer() { installed = previous_; }

uint8_t* WriteRowBuffer::For(const CodecInstance& codec, size_t bytes) {
    for (WriteRowBuffer* buffer = installed; buffer != nullptr; buffer = buffer->previous_) {
        if (&buffer->codec_ != &codec) continue;
        if (buffer->bytes_.size() < bytes) {
            try {
                buffer->bytes_.resize(bytes);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        return buffer->bytes_.data();
    }
    return nullptr;
}

}  // namespace bmp
