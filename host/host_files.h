/* Files and streams: all file access goes through host streams made by the
 * host's file services. */
#ifndef VEK_HOST_FILES_H
#define VEK_HOST_FILES_H

#include "unknown.h"

typedef struct HostStream HostStream;
typedef struct HostFileServices HostFileServices;

/* A host's reference to a file: a kind, then a 32-bit value. Only kind 2
 * (kFileRefPath) is looked into: its value goes to GetFilePath. */
typedef struct FileReference {
    int32_t kind;
    uint32_t value;
} FileReference;
VEK_STATIC_ASSERT(sizeof(FileReference) == 8, "FileReference is 8 bytes");

enum { kFileRefPath = 2 };

/* What the module asks of a source stream: the host's format code, then the
 * values 0, 1, -1, 2. */
typedef struct StreamRequest {
    uint16_t formatCode;
    uint16_t unused;
    int32_t values[4];
} StreamRequest;
VEK_STATIC_ASSERT(sizeof(StreamRequest) == 20, "StreamRequest is 20 bytes");

enum { kStreamRead = 0, kStreamWrite = 1, kStreamOpenFlag = 2 };

/* Positions are signed 32-bit offsets from the start of the stream; counts are
 * unsigned 32-bit. A stream is used in this order: made, Open, reads or writes
 * and positioning, Close, Release. Whoever keeps a stream takes its own
 * reference. */
typedef struct HostStreamOps {
    VEK_UNKNOWN_SLOTS(HostStream);
    VekResult(VEK_CALL *Open)(HostStream *self, int32_t mode, int32_t flag);
    /* Result ignored. */
    VekResult(VEK_CALL *Close)(HostStream *self);
    VekResult(VEK_CALL *Read)(HostStream *self, void *buffer, uint32_t count, uint32_t *got);
    /* As Read, but the next Read returns the same bytes. */
    VekResult(VEK_CALL *Peek)(HostStream *self, void *buffer, uint32_t count, uint32_t *got);
    VekResult(VEK_CALL *Write)(HostStream *self, const void *buffer, uint32_t count, uint32_t *written);
    VekResult(VEK_CALL *GetPosition)(HostStream *self, int32_t *position);
    /* Absolute; may pass the current end, and a following Write extends the stream. */
    VekResult(VEK_CALL *SetPosition)(HostStream *self, int32_t position);
    VekUnusedSlot unused10;
    /* Result ignored. */
    VekResult(VEK_CALL *Flush)(HostStream *self);
} HostStreamOps;
VEK_UNKNOWN_SLOT_CHECKS(HostStreamOps);
VEK_SLOT(HostStreamOps, Open, 3);
VEK_SLOT(HostStreamOps, Close, 4);
VEK_SLOT(HostStreamOps, Read, 5);
VEK_SLOT(HostStreamOps, Peek, 6);
VEK_SLOT(HostStreamOps, Write, 7);
VEK_SLOT(HostStreamOps, GetPosition, 8);
VEK_SLOT(HostStreamOps, SetPosition, 9);
VEK_SLOT(HostStreamOps, Flush, 11);
struct HostStream {
    const HostStreamOps *ops;
};

typedef struct HostFileServicesOps {
    VEK_UNKNOWN_SLOTS(HostFileServices);
    VekUnusedSlot unused3;
    VekUnusedSlot unused4;
    VekUnusedSlot unused5;
    VekUnusedSlot unused6;
    VekUnusedSlot unused7;
    VekUnusedSlot unused8;
    /* On 0 *out holds a referenced, unopened stream on the host's read source. */
    VekResult(VEK_CALL *CreateSourceStream)(HostFileServices *self, uint32_t source, const StreamRequest *request,
                                            HostStream **out);
    /* On 0 *out holds a referenced, unopened stream on the file. */
    VekResult(VEK_CALL *CreateFileStream)(HostFileServices *self, const FileReference *file, HostStream **out);
    VekUnusedSlot unused11;
    VekUnusedSlot unused12;
    VekUnusedSlot unused13;
    /* A NUL-terminated native path for a file reference value. */
    VekResult(VEK_CALL *GetFilePath)(HostFileServices *self, uint32_t referenceValue, uint32_t bufferSize, char *buffer);
} HostFileServicesOps;
VEK_UNKNOWN_SLOT_CHECKS(HostFileServicesOps);
VEK_SLOT(HostFileServicesOps, CreateSourceStream, 9);
VEK_SLOT(HostFileServicesOps, CreateFileStream, 10);
VEK_SLOT(HostFileServicesOps, GetFilePath, 14);
struct HostFileServices {
    const HostFileServicesOps *ops;
};

/* The path buffer the module hands to GetFilePath. */
enum { kFilePathBufferSize = 1024 };

#endif
