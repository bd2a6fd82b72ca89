// The plug-in frame through the exported entry points, as a host drives it:
// the class table, interface objects and their reference counts, the
// instance callbacks, failed allocations and the unload answer.
#include "frame/codec_instance.h"
#include "refhost/image_export.h"
#include "refhost/stream_host.h"
#include "tests/support/module_fixture.h"
#include "tests/support/new_handler_scope.h"

#include <cstring>
#include <new>
#include <vector>

using refhost::HostOp;
using testing::CheckBalanced;
using testing::HostSession;
using testing::TheModule;

namespace {

// Used below both as a class id and as an interface id, so it must stay different from each id the
// module answers to.
const VekGuid kForeignId = {0x12345678u, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// The name only labels a failing check through CAPTURE; the calls use the iid.
struct NamedIid {
    const char* name;
    const VekGuid* iid;
};
// The order counts: the class table test expects entry i here at place i + 1 of the module's list.
// The other tests just loop over it, in any order.
const NamedIid kInterfaces[] = {
    {"IVekAgent", &kIidVekAgent},       {"IVekWriter", &kIidVekWriter},     {"IVekReceptorPixels", &kIidVekReceptorPixels},
    {"IVekReader", &kIidVekReader},     {"IVekRegister", &kIidVekRegister},
};


}  // namespace

// doctest runs the body again from the top for each subcase, so size, init and destroy start out
// empty in each of them.
TEST_CASE("DllGetClassForm reports the codec class and nothing else") {
    const auto& module = TheModule();
    uint32_t size = 0;
    VekInitInstanceFn init = nullptr;
    VekDestroyInstanceFn destroy = nullptr;

    SUBCASE("the codec class, or no filter at all") {
        // The cast gives both list elements one type; a bare nullptr beside a pointer would leave
        // the loop's list without a deducible type.
        for (const VekGuid* classId : {&kCodecClassId, static_cast<const VekGuid*>(nullptr)}) {
            // Cleared on each pass, so the call with a null filter cannot pass on the values the
            // first call stored.
            size = 0;
            init = nullptr;
            destroy = nullptr;
            REQUIRE(module.GetClassForm(classId, &size, &init, &destroy) == kVekOk);
            CHECK(size == sizeof(bmp::InstanceBlock));
            // The check above follows any change to InstanceBlock, since sizeof moves with it.
            // This one pins the size itself, for each pointer width.
            CHECK(size == (VEK_PTR32 ? 80u : 112u));
            // The extra parentheses hand doctest a plain bool, so it does not take the comparison
            // apart and try to print a function pointer.
            CHECK((init != nullptr));
            CHECK((destroy != nullptr));
        }
    }
    SUBCASE("a foreign class writes nothing") {
        // A value the module would not report, so that a write to the cell shows even when the
        // call is refused.
        size = 77;
        CHECK(module.GetClassForm(&kForeignId, &size, &init, &destroy) == kErrNoClass);
        CHECK(size == 77);
        CHECK((init == nullptr));
        CHECK((destroy == nullptr));
    }
    SUBCASE("null out cells") {
        // One cell is null at a time and the other arguments are valid, so each line tests the
        // check of its own cell.
        CHECK(module.GetClassForm(&kCodecClassId, nullptr, &init, &destroy) == kErrGeneric);
        CHECK(module.GetClassForm(&kCodecClassId, &size, nullptr, &destroy) == kErrGeneric);
        CHECK(module.GetClassForm(&kCodecClassId, &size, &init, nullptr) == kErrGeneric);
    }
}

// The block holds seven entries, 280 / 7 = 40 bytes each: the class at 0, the interfaces at 1 to
// 5, and a closing entry at 6 whose ids are zero.
TEST_CASE("DllGetClassInfo lists the class and its five interfaces in a 280-byte block") {
    HostSession session;
    auto& env = session.env;
    ClassInfoEntry* list = nullptr;
    REQUIRE(TheModule().GetClassInfo(env.allocator().get(), &list) == kVekOk);
    REQUIRE(list != nullptr);
    CHECK(env.allocator().lastSize() == 280);

    CHECK(VekGuidEqual(&list[0].classId, &kCodecClassId));
    CHECK(list[0].version == kClassVersion);
    CHECK(VekGuidEqual(&list[0].interfaceId, &kIidClassEntry));
    CHECK(list[0].kind == 1);
    for (int i = 0; i < 5; ++i) {
        CAPTURE(kInterfaces[i].name);
        CHECK(VekGuidEqual(&list[i + 1].classId, &kCodecClassId));
        CHECK(list[i + 1].version == kClassVersion);
        CHECK(VekGuidEqual(&list[i + 1].interfaceId, kInterfaces[i].iid));
        CHECK(list[i + 1].kind == 2);
    }
    const VekGuid zero{};
    CHECK(VekGuidEqual(&list[6].classId, &zero));
    CHECK(VekGuidEqual(&list[6].interfaceId, &zero));
    // The list belongs to the caller, which gives it back through the allocator it passed in. This
    // has to come before the balance check.
    env.allocator().Free(list);
    CheckBalanced(env);
}

TEST_CASE("DllGetClassInfo reports a failed allocation") {
    HostSession session;
    auto& env = session.env;
    env.faults().FailAt(HostOp::Allocate, 1);
    // Starts as a non-null pointer that is never followed, so the null check below proves that the
    // failing call stored null itself.
    ClassInfoEntry* list = reinterpret_cast<ClassInfoEntry*>(&env);
    CHECK(TheModule().GetClassInfo(env.allocator().get(), &list) == kErrOutOfMemory);
    CHECK(list == nullptr);
    CHECK(TheModule().GetClassInfo(nullptr, &list) == kErrGeneric);
    CHECK(TheModule().GetClassInfo(env.allocator().get(), nullptr) == kErrGeneric);
    CheckBalanced(env);
}

TEST_CASE("DllGetClassObject always answers no class") {
    void* out = &out;
    // Even the codec's own class with an interface it does have is refused, and three null
    // arguments get the same answer rather than kErrGeneric.
    CHECK(TheModule().GetClassObject(&kCodecClassId, &kIidVekReader, &out) == kErrNoClass);
    CHECK(TheModule().GetClassObject(nullptr, nullptr, nullptr) == kErrNoClass);
}

TEST_CASE("DllGetInterface makes each interface, for the codec class or no class filter") {
    HostSession session;
    {
        refhost::Instance instance(session.env);
        REQUIRE(instance.initResult() == kVekOk);
        for (const NamedIid& entry : kInterfaces) {
            for (const VekGuid* classId : {&kCodecClassId, static_cast<const VekGuid*>(nullptr)}) {
                CAPTURE(entry.name);
                void* out = nullptr;
                REQUIRE(TheModule().GetInterface(instance.object(), classId, entry.iid, &out) == kVekOk);
                REQUIRE(out != nullptr);
                auto* object = static_cast<VekUnknown*>(out);
                // The cast from void* works for each interface because all of them start with the
                // ops pointer. A result of 0 shows that the new object carried exactly one
                // reference, the caller's.
                CHECK(object->ops->Release(object) == 0);
            }
        }
        // Ten objects have come and gone by now, five interfaces under two filters; a single owner
        // reference not given back would show here.
        CHECK(instance.refCount() == 1);
    }
    CheckBalanced(session.env);
}

TEST_CASE("DllGetInterface refuses foreign ids and null cells without writing") {
    HostSession session;
    {
        refhost::Instance instance(session.env);
        REQUIRE(instance.initResult() == kVekOk);
        // The cell holds its own address, a non-null value no call would store, and the copy
        // beside it lets the checks see any write.
        void* out = &out;
        void* const untouched = out;
        CHECK(TheModule().GetInterface(instance.object(), &kForeignId, &kIidVekReader, &out) == kErrNoInterface);
        CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kForeignId, &out) == kErrNoInterface);
        // A real id, but that of a class rather than of an interface the codec makes, so it is
        // refused like a foreign one.
        CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kHostServiceClassId, &out) ==
              kErrNoInterface);
        CHECK(out == untouched);
        CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, nullptr, &out) == kErrGeneric);
        CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kIidVekReader, nullptr) == kErrGeneric);
        CHECK(TheModule().GetInterface(nullptr, &kCodecClassId, &kIidVekReader, &out) == kErrGeneric);
        CHECK(out == untouched);
        CHECK(instance.refCount() == 1);
        CHECK(TheModule().CanUnloadNow() == kVekOk);
    }
    CheckBalanced(session.env);
}

TEST_CASE("an interface object's references pass through to its owner") {
    HostSession session;
    auto& env = session.env;
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        // Both figures are taken once the instance exists, so the differences below belong to the
        // interface object alone.
        const size_t blocksBefore = env.ledger().LiveBlocks();
        const uint64_t allocationsBefore = env.allocator().allocations();

        auto reader = instance.Get<IVekReader>(kIidVekReader);
        REQUIRE(reader);
        CHECK(env.allocator().allocations() == allocationsBefore + 1);
        // One block of three pointers, so 24 bytes where pointers have 64 bits.
        CHECK(env.allocator().lastSize() == 3 * sizeof(void*));  // 12 bytes with 32-bit pointers
        CHECK(env.ledger().LiveBlocks() == blocksBefore + 1);
        // One owner reference for the object's existence, one for its first reference.
        CHECK(instance.refCount() == 3);
        CHECK(TheModule().CanUnloadNow() == kErrInUse);

        // Takes the pointer out of its holder, so the counts below change through the explicit
        // calls alone and the test must release the last reference itself. The object's count goes
        // 1, 2, 1, 0 while the owner's goes 3, 4, 3, 1.
        IVekReader* raw = reader.release();
        CHECK(raw->ops->AddRef(raw) == 2);
        CHECK(instance.refCount() == 4);
        CHECK(raw->ops->Release(raw) == 1);
        CHECK(instance.refCount() == 3);
        CHECK(env.ledger().LiveBlocks() == blocksBefore + 1);
        // The last Release gives back two owner references at once, the one for this reference and
        // the one for the object's existence, hence 3 to 1.
        CHECK(raw->ops->Release(raw) == 0);
        CHECK(instance.refCount() == 1);
        CHECK(env.ledger().LiveBlocks() == blocksBefore);
        CHECK(TheModule().CanUnloadNow() == kVekOk);
    }
    CheckBalanced(env);
}

// The module must still count as in use while its Release code calls the owner: a host that got
// kVekOk at that point could unload the code that is still running.
TEST_CASE("the last Release counts the object gone only after its last call on the owner") {
    HostSession session;
    {
        refhost::Instance instance(session.env);
        REQUIRE(instance.initResult() == kVekOk);
        auto agent = instance.Get<IVekAgent>(kIidVekAgent);
        REQUIRE(agent);
        std::vector<VekResult> seen;
        // Asks the unload question from inside each release of the owner, the moment at which the
        // order of the module's steps can be seen.
        instance.onRelease = [&] { seen.push_back(TheModule().CanUnloadNow()); };
        agent.reset();
        // Unhooked at once: the lambda refers to seen, which is destroyed before instance, so a
        // release during teardown must not reach it.
        instance.onRelease = nullptr;
        // Both owner releases of the last Release ran while the module still
        // reported itself in use.
        REQUIRE(seen.size() == 2);
        CHECK(seen[0] == kErrInUse);
        CHECK(seen[1] == kErrInUse);
        CHECK(TheModule().CanUnloadNow() == kVekOk);
    }
    CheckBalanced(session.env);
}

// Covers all 25 pairs of interfaces, an interface asked for itself among them.
TEST_CASE("QueryInterface on any interface answers exactly as the owner does") {
    HostSession session;
    {
        refhost::Instance instance(session.env);
        REQUIRE(instance.initResult() == kVekOk);
        for (const NamedIid& from : kInterfaces) {
            CAPTURE(from.name);
            auto object = instance.Get<VekUnknown>(*from.iid);
            REQUIRE(object);
            for (const NamedIid& to : kInterfaces) {
                void* out = nullptr;
                REQUIRE(object->ops->QueryInterface(object.get(), to.iid, &out) == kVekOk);
                auto* answered = static_cast<VekUnknown*>(out);
                REQUIRE(answered != nullptr);
                // The object asked is still held, so a count of 0 means the answer was a separate
                // object with its own single reference. Had a query for the same interface
                // returned the same object, Release would leave 1.
                CHECK(answered->ops->Release(answered) == 0);
            }
            void* out = &out;
            CHECK(object->ops->QueryInterface(object.get(), &kForeignId, &out) ==
                  instance.QueryInterface(&kForeignId, &out));
            // A refused QueryInterface leaves null in the cell, unlike DllGetInterface, which
            // leaves the cell as it was for a foreign id.
            CHECK(out == nullptr);
        }
    }
    CheckBalanced(session.env);
}

namespace {
// A global because a new handler is a plain function without a context argument. The test below
// sets it to 0 on each run, as the subcases share it.
int handlerCalls = 0;
// Returns without freeing anything, which by the rules of operator new asks the allocating code to
// try again.
void CountingHandler() { ++handlerCalls; }
void ThrowingHandler() {
    ++handlerCalls;
    throw std::bad_alloc();
}
}  // namespace

TEST_CASE("a failed allocation of an interface object") {
    HostSession session;
    auto& env = session.env;
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        handlerCalls = 0;
        void* out = &out;

        SUBCASE("with no new handler: out of memory, null stored, no count changed") {
            testing::ScopedNewHandler none(nullptr);
            // Only the first allocation fails, so a retry made without a handler would succeed and
            // show up as a wrong result.
            env.faults().FailAt(HostOp::Allocate, 1);
            CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kIidVekWriter, &out) ==
                  kErrOutOfMemory);
            CHECK(out == nullptr);
            CHECK(instance.refCount() == 1);
            CHECK(TheModule().CanUnloadNow() == kVekOk);
        }
        SUBCASE("with a new handler: it runs once before each retry") {
            {
                testing::ScopedNewHandler counting(&CountingHandler);
                env.faults().FailAt(HostOp::Allocate, 1);
                // Calls 1 and 2 fail and call 3 succeeds, so the handler runs twice for three
                // allocations.
                env.faults().FailAt(HostOp::Allocate, 2);
                REQUIRE(TheModule().GetInterface(instance.object(), &kCodecClassId, &kIidVekWriter, &out) == kVekOk);
            }
            CHECK(handlerCalls == 2);
            CHECK(env.faults().Calls(HostOp::Allocate) == 3);
            auto* writer = static_cast<IVekWriter*>(out);
            CHECK(writer->ops->Release(writer) == 0);
        }
#if defined(_WIN32)
        SUBCASE("with a C runtime handler that gives up: out of memory after one call, no endless retry") {
            {
                testing::ScopedNewHandler givingUp(&CountingHandler, testing::ScopedNewHandler::GivesUp{});
                // Every allocation from the first on fails, so a module that kept retrying would
                // hang here. One handler call and one allocation show that it stopped.
                env.faults().FailFrom(HostOp::Allocate, 1);
                CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kIidVekWriter, &out) ==
                      kErrOutOfMemory);
            }
            CHECK(handlerCalls == 1);
            CHECK(env.faults().Calls(HostOp::Allocate) == 1);
            CHECK(out == nullptr);
            CHECK(instance.refCount() == 1);
        }
#endif
        SUBCASE("with a handler that throws: out of memory, nothing escapes") {
            // Where an exception from the test's handler cannot reach the module there is nothing
            // to check, and the subcase ends here.
            if (!testing::ScopedNewHandler::ThrowsReachModule()) return;
            {
                testing::ScopedNewHandler throwing(&ThrowingHandler);
                env.faults().FailFrom(HostOp::Allocate, 1);
                // The entry point reports by result code, so the module has to catch the bad_alloc
                // itself and turn it into kErrOutOfMemory.
                CHECK(TheModule().GetInterface(instance.object(), &kCodecClassId, &kIidVekReader, &out) ==
                      kErrOutOfMemory);
            }
            CHECK(handlerCalls == 1);
            CHECK(out == nullptr);
            CHECK(instance.refCount() == 1);
        }
        // Reached by each subcase that runs to its end: whether the object was made and released
        // or never made, none may still be counted.
        CHECK(TheModule().CanUnloadNow() == kVekOk);
    }
    CheckBalanced(env);
}

TEST_CASE("InitInstance leaves the header to the host; a new instance has no source and writes 24-bit files") {
    HostSession session;
    auto& env = session.env;
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        const HostObject& header = *instance.object();
        CHECK(header.callback == env.callback().get());
        CHECK(header.allocator == env.allocator().get());
        // The host's own word in the header still points at its Instance, so the module's init did
        // not clear or reuse it.
        CHECK(header.hostWord1 == &instance);

        auto writer = instance.Get<IVekWriter>(kIidVekWriter);
        REQUIRE(writer);
        auto file = refhost::MakeMemoryFile();
        // The same writer is used again below, so a refused write must also leave it fit for a
        // later one.
        CHECK(refhost::WriteToMemory(env, writer.get(), file) == kErrGeneric);  // no pixel source yet
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(refhost::NoiseImage(kPixelRGB, 8, 2, 2, 1));
        writer->ops->SetPixelSource(writer.get(), source.get());
        REQUIRE(refhost::WriteToMemory(env, writer.get(), file) == kVekOk);
        // Stops the test before the index below could read past a short file.
        REQUIRE(file->bytes.size() > 30);
        // In a BMP file the 14-byte file header is followed by the info header, whose bit count
        // lies 14 bytes in: 14 + 14 = 28. The field is little-endian, so its low byte holds the
        // 24.
        CHECK(file->bytes[28] == 24);  // bits per pixel
        // The test gives up its own reference only after the write that reads from the source.
        source.Release();
    }
    CheckBalanced(env);
}

TEST_CASE("two instances keep their interface objects and counts apart") {
    HostSession session;
    {
        refhost::Instance first(session.env);
        refhost::Instance second(session.env);
        auto a = first.Get<IVekWriter>(kIidVekWriter);
        auto b = second.Get<IVekReader>(kIidVekReader);
        auto c = first.Get<IVekRegister>(kIidVekRegister);
        // Each live interface object holds two references on its owner: 1 + 2 * 2 = 5 for the
        // first instance with two objects, 1 + 2 = 3 for the second with one.
        CHECK(first.refCount() == 5);
        CHECK(second.refCount() == 3);
        a.reset();
        // The unload answer covers the whole module: b and c, on different instances, still keep
        // it in use after a is gone.
        CHECK(TheModule().CanUnloadNow() == kErrInUse);
        b.reset();
        c.reset();
        CHECK(TheModule().CanUnloadNow() == kVekOk);
    }
    CheckBalanced(session.env);
}
