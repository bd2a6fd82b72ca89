/* The module's own interfaces as a host sees them: each is an object whose
 * first word is its operations table. Every interface object belongs to one
 * instance block and forwards identity and lifetime to it. Plain C. */
#ifndef VEK_CODEC_INTERFACES_H
#define VEK_CODEC_INTERFACES_H

#include "host_files.h"
#include "host_services.h"
#include "../pixels/pixel_receptor.h"

/* IVekAgent: identity only. */
typedef struct IVekAgent IVekAgent;
typedef struct IVekAgentOps {
    VEK_UNKNOWN_SLOTS(IVekAgent);
} IVekAgentOps;
VEK_UNKNOWN_SLOT_CHECKS(IVekAgentOps);
struct IVekAgent {
    const IVekAgentOps *ops;
};

/* IVekRegister: writes the module's descriptive entries into a host registry. */
typedef struct IVekRegister IVekRegister;
typedef struct IVekRegisterOps {
    VEK_UNKNOWN_SLOTS(IVekRegister);
    /* context is handed unchanged to every CreateEntry. */
    VekResult(VEK_CALL *Register)(IVekRegister *self, HostRegistry *registry, uint32_t context);
} IVekRegisterOps;
VEK_UNKNOWN_SLOT_CHECKS(IVekRegisterOps);
VEK_SLOT(IVekRegisterOps, Register, 3);
struct IVekRegister {
    const IVekRegisterOps *ops;
};

/* IVekReader: imports a BMP into a host receptor. */
typedef struct IVekReader IVekReader;
typedef struct IVekReaderOps {
    VEK_UNKNOWN_SLOTS(IVekReader);
    VekResult(VEK_CALL *CountUnderstoodReceptors)(IVekReader *self, int32_t *count);
    VekResult(VEK_CALL *GetUnderstoodReceptor)(IVekReader *self, int32_t index, VekGuid *iid);
    /* The source is opaque; it is stored as given and later handed to CreateSourceStream. */
    VekResult(VEK_CALL *SetReadSource)(IVekReader *self, uint32_t source);
    VekResult(VEK_CALL *ReaderReservedA)(IVekReader *self, uint32_t value);
    VekResult(VEK_CALL *ReaderReservedQueryA)(IVekReader *self, int32_t *out);
    VekResult(VEK_CALL *ReaderReservedQueryB)(IVekReader *self, int32_t *out);
    VekResult(VEK_CALL *ReaderReservedQueryByIndex)(IVekReader *self, uint32_t value, int32_t *out);
    /* 0 for a BMP, 1 for a readable file that is not one, else a failure code. */
    VekResult(VEK_CALL *ProbeFile)(IVekReader *self, const FileReference *file, uint32_t unused);
    VekResult(VEK_CALL *ReaderReservedQueryC)(IVekReader *self, int32_t *out);
    VekResult(VEK_CALL *ReaderReservedTriple)(IVekReader *self, uint32_t a, uint32_t b, uint32_t c);
    VekResult(VEK_CALL *ReaderReservedB)(IVekReader *self, uint32_t value);
    /* Reads the image of the read source into the receptor. */
    VekResult(VEK_CALL *ReadImage)(IVekReader *self, IVekReceptorPixels *receptor, const VekGuid *receptorIid);
} IVekReaderOps;
VEK_UNKNOWN_SLOT_CHECKS(IVekReaderOps);
VEK_SLOT(IVekReaderOps, CountUnderstoodReceptors, 3);
VEK_SLOT(IVekReaderOps, GetUnderstoodReceptor, 4);
VEK_SLOT(IVekReaderOps, SetReadSource, 5);
VEK_SLOT(IVekReaderOps, ReaderReservedA, 6);
VEK_SLOT(IVekReaderOps, ReaderReservedQueryA, 7);
VEK_SLOT(IVekReaderOps, ReaderReservedQueryB, 8);
VEK_SLOT(IVekReaderOps, ReaderReservedQueryByIndex, 9);
VEK_SLOT(IVekReaderOps, ProbeFile, 10);
VEK_SLOT(IVekReaderOps, ReaderReservedQueryC, 11);
VEK_SLOT(IVekReaderOps, ReaderReservedTriple, 12);
VEK_SLOT(IVekReaderOps, ReaderReservedB, 13);
VEK_SLOT(IVekReaderOps, ReadImage, 14);
struct IVekReader {
    const IVekReaderOps *ops;
};

/* IVekWriter: exports an image from a host pixel source as a BMP. */
typedef struct IVekWriter IVekWriter;
typedef struct IVekWriterOps {
    VEK_UNKNOWN_SLOTS(IVekWriter);
    VekResult(VEK_CALL *CountProvidedReceptors)(IVekWriter *self, int32_t *count);
    VekResult(VEK_CALL *GetProvidedReceptor)(IVekWriter *self, int32_t index, VekGuid *iid);
    /* Stored without taking a reference; the host keeps it alive. */
    VekResult(VEK_CALL *SetPixelSource)(IVekWriter *self, HostPixelSource *source);
    VekResult(VEK_CALL *SetExportOptions)(IVekWriter *self, HostPropertyList *options);
    /* *out receives a new list that belongs to the caller. */
    VekResult(VEK_CALL *GetExportOptions)(IVekWriter *self, HostPropertyList **out);
    VekResult(VEK_CALL *GetDefaultExportOptions)(IVekWriter *self, HostPropertyList **out);
    /* The options dialog; ownerWindow is a native window handle or null. */
    VekResult(VEK_CALL *EditExportOptions)(IVekWriter *self, void *ownerWindow, HostPropertyList **options);
    VekResult(VEK_CALL *WriterReservedQuery)(IVekWriter *self, int32_t *out);
    VekResult(VEK_CALL *WriteToFile)(IVekWriter *self, const FileReference *file);
    /* Takes over one reference on the stream and releases it before returning. */
    VekResult(VEK_CALL *WriteToStream)(IVekWriter *self, HostStream *stream);
} IVekWriterOps;
VEK_UNKNOWN_SLOT_CHECKS(IVekWriterOps);
VEK_SLOT(IVekWriterOps, CountProvidedReceptors, 3);
VEK_SLOT(IVekWriterOps, GetProvidedReceptor, 4);
VEK_SLOT(IVekWriterOps, SetPixelSource, 5);
VEK_SLOT(IVekWriterOps, SetExportOptions, 6);
VEK_SLOT(IVekWriterOps, GetExportOptions, 7);
VEK_SLOT(IVekWriterOps, GetDefaultExportOptions, 8);
VEK_SLOT(IVekWriterOps, EditExportOptions, 9);
VEK_SLOT(IVekWriterOps, WriterReservedQuery, 10);
VEK_SLOT(IVekWriterOps, WriteToFile, 11);
VEK_SLOT(IVekWriterOps, WriteToStream, 12);
struct IVekWriter {
    const IVekWriterOps *ops;
};

/* Output depths of the writer and their export option properties. */
enum {
    kDepth8 = 0,      /* 8-bit, uncompressed */
    kDepth8RLE = 1,   /* 8-bit, RLE8-compressed */
    kDepth16 = 2,     /* 16-bit 5-5-5 */
    kDepth24 = 3,     /* 24-bit */
    kDepth32Alpha = 4 /* 32-bit with alpha */
};
#define kPropKeyBitsPerPixel "PixelFormat_BitsPerPixel"
#define kPropKeyCompression "PixelFormat_Compression"
/* kPropBool, size 1: 32-bit output with a 124-byte header, bit fields and an
 * alpha mask. Optional: a list without it means 0 (off). */
#define kPropKeyAlphaBitFields "PixelFormat_AlphaBitFields"

/* The format name the host is asked to look up for BMP streams. */
#define kVekCfFormat_TranslateBMP "kVekCfFormat_TranslateBMP"

#endif
