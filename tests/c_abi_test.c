/* A host written in plain C that goes only through the exported entry points
 * and the tables: it proves the contract headers are C, and that a C host
 * can make an instance, obtain every interface, count references and unload. */
#include "host/module_exports.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
/* The casts to void * give both platforms the same shape, so main can hold the handle as a plain
   pointer and cast each symbol to its function type. */
#define OPEN_MODULE(path) ((void *)LoadLibraryA(path))
#define FIND_SYMBOL(lib, name) ((void *)GetProcAddress((HMODULE)(lib), name))
#define CLOSE_MODULE(lib) FreeLibrary((HMODULE)(lib))
#define MODULE_NAME "bmpcodec.dll"
#define SEPARATOR '\\'
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
/* RTLD_NOW resolves undefined functions during the load, so a missing one fails here and not at
   some later call. */
#define OPEN_MODULE(path) dlopen(path, RTLD_NOW)
#define FIND_SYMBOL(lib, name) dlsym(lib, name)
#define CLOSE_MODULE(lib) dlclose(lib)
#define MODULE_NAME "libbmpcodec.so"
#define SEPARATOR '/'
#endif

static int failures = 0;
/* A failed check is counted and the run goes on, so one run can report several failures. The
   condition is evaluated once, which matters because callers put AddRef and Release calls inside
   it. The do/while makes the macro a single statement. */
#define EXPECT(cond)                                                    \
    do {                                                                \
        if (!(cond)) {                                                  \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                 \
        }                                                               \
    } while (0)

/* The host's allocator: malloc and free, with a count of live blocks. */
static int liveBlocks = 0;
static void *VEK_CALL HostAllocate(HostAllocator *self, uint32_t size)
{
    (void)self;
    ++liveBlocks;
    return malloc(size);
}
/* The count balances only if blocks from HostAllocate come back through here; main expects it to
   be zero after destroy. */
static VekResult VEK_CALL HostFree(HostAllocator *self, void *block)
{
    (void)self;
    --liveBlocks;
    free(block);
    return 0;
}
static VekResult VEK_CALL NoInterface(HostAllocator *self, const VekGuid *iid, void **out)
{
    (void)self;
    (void)iid;
    *out = NULL;
    return kErrNoInterface;
}
/* Serves as both AddRef and Release of the allocator, which is a static object, so its lifetime
   needs no counting. */
static uint32_t VEK_CALL OneRef(HostAllocator *self)
{
    (void)self;
    return 1;
}
static const HostAllocatorOps allocatorOps = {NoInterface, OneRef, OneRef, HostAllocate, HostFree};
static HostAllocator allocator = {&allocatorOps};

/* The instance block's own count, and its QueryInterface through the module. */
static int blockRefs = 1;
/* Kept at file scope because BlockQuery has no other way to reach it; main sets it before the
   block is handed to the module. */
static DllGetInterfaceFn getInterface;
static VekResult VEK_CALL BlockQuery(HostObject *self, const VekGuid *iid, void **out)
{
    return getInterface(self, &kCodecClassId, iid, out);
}
static uint32_t VEK_CALL BlockAddRef(HostObject *self)
{
    (void)self;
    return (uint32_t)++blockRefs;
}
/* Reaching zero frees nothing here: main allocated the block and frees it itself. */
static uint32_t VEK_CALL BlockRelease(HostObject *self)
{
    (void)self;
    return (uint32_t)--blockRefs;
}
static const HostObjectOps blockOps = {BlockQuery, BlockAddRef, BlockRelease};

/* Builds the path of the module beside the running executable: the file name after the last
   separator is replaced, so /a/b/test becomes /a/b/libbmpcodec.so. */
static void ModulePath(char *path, size_t size)
{
#if defined(_WIN32)
    DWORD n = GetModuleFileNameA(NULL, path, (DWORD)size);
#else
    /* readlink does not terminate what it writes, so one byte is kept back for the zero stored
       below. */
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
#endif
    char *cut;
    /* On failure the path becomes empty, no separator is found, and the bare module name is left
       for the loader to search for. */
    if (n <= 0) n = 0;
    path[n] = '\0';
    cut = strrchr(path, SEPARATOR);
    if (cut == NULL) cut = path; else ++cut;
    snprintf(cut, size - (size_t)(cut - path), "%s", MODULE_NAME);
}

int main(void)
{
    static const VekGuid *const iids[5] = {&kIidVekAgent, &kIidVekWriter, &kIidVekReceptorPixels, &kIidVekReader,
                                           &kIidVekRegister};
    char path[4096];
    void *library;
    DllGetClassFormFn getClassForm;
    DllCanUnloadNowFn canUnloadNow;
    uint32_t size = 0;
    VekInitInstanceFn init = NULL;
    VekDestroyInstanceFn destroy = NULL;
    HostObject *block;
    int i;

    ModulePath(path, sizeof path);
    library = OPEN_MODULE(path);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s\n", path);
        return 2;
    }
    getClassForm = (DllGetClassFormFn)FIND_SYMBOL(library, "DllGetClassForm");
    getInterface = (DllGetInterfaceFn)FIND_SYMBOL(library, "DllGetInterface");
    canUnloadNow = (DllCanUnloadNowFn)FIND_SYMBOL(library, "DllCanUnloadNow");
    EXPECT(getClassForm != NULL && getInterface != NULL && canUnloadNow != NULL);
    EXPECT(FIND_SYMBOL(library, "DllGetClassInfo") != NULL);
    EXPECT(FIND_SYMBOL(library, "DllGetClassObject") != NULL);
    /* Stops before anything is called through a pointer that may be null. */
    if (failures) return 1;

    EXPECT(getClassForm(&kCodecClassId, &size, &init, &destroy) == 0);
    EXPECT(size == (VEK_PTR32 ? kInstanceSize32 : kInstanceSize64));
    block = (HostObject *)calloc(1, size);
    /* Both host fields are set before init, which receives nothing but the block. */
    block->ops = &blockOps;
    block->allocator = &allocator;
    EXPECT(init(block) == 0);

    for (i = 0; i < 5; ++i) {
        VekUnknown *object = NULL;
        EXPECT(getInterface(block, &kCodecClassId, iids[i], (void **)&object) == 0);
        /* The checks below call through the object; its absence has already been counted as a
           failure. */
        if (object == NULL) continue;
        /* One reference is the host's own, and the live object accounts for two more. Its last
           Release must give both back, which returns the count to 1. */
        EXPECT(blockRefs == 3);
        EXPECT(canUnloadNow() == kErrInUse);
        EXPECT(object->ops->AddRef(object) == 2);
        EXPECT(object->ops->Release(object) == 1);
        EXPECT(object->ops->Release(object) == 0);
        EXPECT(blockRefs == 1);
    }

    /* A trivial slot of the reader, called through its C table. */
    {
        IVekReader *reader = NULL;
        int32_t count = 0;
        VekGuid receptor;
        EXPECT(getInterface(block, NULL, &kIidVekReader, (void **)&reader) == 0);
        if (reader != NULL) {
            EXPECT(reader->ops->CountUnderstoodReceptors(reader, &count) == 0 && count == 1);
            EXPECT(reader->ops->GetUnderstoodReceptor(reader, 0, &receptor) == 0);
            EXPECT(VekGuidEqual(&receptor, &kIidVekReceptorPixels));
            /* With a count of 1 the only valid index is 0, so 1 is the first one past the end. */
            EXPECT(reader->ops->GetUnderstoodReceptor(reader, 1, &receptor) == kErrGeneric);
            reader->ops->Release(reader);
        }
    }

    /* The module tears down its instance first, then the host frees the memory it allocated. Only
       after that can the module report that it may unload and the allocator's count be zero. */
    destroy(block);
    free(block);
    EXPECT(canUnloadNow() == 0);
    EXPECT(liveBlocks == 0);
    /* Comes after the last call into the module, since the function pointers and tables are
       invalid once it is unloaded. */
    CLOSE_MODULE(library);
    if (failures == 0) printf("c_abi_test: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
