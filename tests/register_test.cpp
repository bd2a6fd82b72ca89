// Registration: the three entries Register writes into the host's registry,
// key by key and type by type, and a failure at each of its fourteen steps.
#include "refhost/registry_host.h"
#include "tests/support/writer_fixture.h"

#include <string>

using refhost::HostOp;
using refhost::PropertyValue;
using refhost::RegistryHost;
using testing::Bytes;

namespace {

// Runs Register on a new module instance against a recording registry and compares what the
// registry kept with the table in Entries(). The table's order is also the step order: creating an
// entry is one step and each of its properties another, so the three entries take 1+6, 1+2 and 1+3
// steps. CheckWritten walks the table up to a given step count, which lets one table check both a
// complete run and one cut short by an injected fault. The fault counters are cleared once the
// instance exists, so call numbers count from Register's own first call.
struct Expected {
    const char* key;
    int32_t type;
    Bytes value;  // strings with their NUL
};

// The std::string stops before the terminator, so it is appended by hand: "YACH" gives the five
// bytes 59 41 43 48 00.
Bytes Text(const char* text) {
    const std::string s(text);
    Bytes bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

// {BCC00E6A-B303-11CF-9432-080007160DC3} in the standard layout.
const Bytes kReceptorPixelsId = {0x6A, 0x0E, 0xC0, 0xBC, 0x03, 0xB3, 0xCF, 0x11,
                                 0x94, 0x32, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3};

struct ExpectedEntry {
    const char* name;
    const VekGuid* iid;
    std::vector<Expected> properties;
};

const std::vector<ExpectedEntry>& Entries() {
    // Built on the first call, when the file-level kReceptorPixelsId it copies already exists.
    // Order matters, because entries and properties are compared by position.
    static const std::vector<ExpectedEntry> entries = {
        {"agent",
         &kIidVekAgent,
         {{"Name", kPropString, Text("Brindlemoor")},
          {"FileExts", kPropString, Text("*.nuu")},
          {"FileTypes", kPropString, Text("YACH")},
          {"FileCreator", kPropString, Text("????")},
          {"MacScrapTypes", kPropString, Text(" UCK")},
          {"Format", kPropString, Text("kVekCfFormat_TranslateBMP")}}},
        {"writer", &kIidVekWriter, {{"ProvidedReceptors", kPropGuid, kReceptorPixelsId}, {"HasUI", kPropBool, {1}}}},
        {"reader",
         &kIidVekReader,
         {{"UnderstoodReceptors", kPropGuid, kReceptorPixelsId},
          {"HasUI", kPropBool, {0}},
          {"Hidden", kPropBool, {1}}}},
    };
    return entries;
}

const uint32_t kContext = 0xC0DE1234u;

// Registers through a new instance; the registry is left for the caller to read and release.
VekResult Register(refhost::Environment& env, RegistryHost& registry) {
    refhost::Instance instance(env);
    auto reg = instance.Get<IVekRegister>(kIidVekRegister);
    REQUIRE(reg);
    // Creating the instance may already use host operations; clearing here keeps them out of the
    // counts.
    env.faults().Clear();
    return reg->ops->Register(reg.get(), registry.get(), kContext);
}

// Checks the first `steps` steps' worth of entries and properties.
void CheckWritten(const RegistryHost& registry, size_t steps) {
    size_t step = 0;
    size_t entryCount = 0;
    for (const ExpectedEntry& want : Entries()) {
        // Post-increment tests the steps used so far. With steps = 8, agent takes 1 to 7, writer's
        // creation is the eighth, its first property stops the inner loop and reader stops this
        // one, so writer must exist with no properties.
        if (step++ >= steps) break;
        INFO(std::string(want.name));
        REQUIRE(registry.entries().size() > entryCount);
        const refhost::RegistryEntry& entry = registry.entries()[entryCount++];
        CHECK(entry.context == kContext);
        CHECK(VekGuidEqual(&entry.classId, &kCodecClassId));
        CHECK(VekGuidEqual(&entry.iid, want.iid));
        const auto& have = entry.list->properties();
        size_t written = 0;
        for (const Expected& property : want.properties) {
            if (step++ >= steps) break;
            INFO(std::string(property.key));
            REQUIRE(have.size() > written);
            CHECK(have[written].first == property.key);
            CHECK(have[written].second.type == property.type);
            CHECK(testing::Hex(have[written].second.bytes) == testing::Hex(property.value));
            ++written;
        }
        // Catches properties beyond the expected ones, such as one written after a failure.
        CHECK(have.size() == written);
    }
    CHECK(registry.entries().size() == entryCount);
}

}  // namespace

TEST_CASE("Register writes three entries, each property with its exact key, type and bytes") {
    testing::HostSession session;
    RegistryHost& registry = session.env.Make<RegistryHost>();
    CHECK(Register(session.env, registry) == kVekOk);
    CheckWritten(registry, 14);
    CHECK(session.env.faults().Calls(HostOp::CreateEntry) == 3);
    // 6 + 2 + 3 properties; with the three creations that makes the 14 steps.
    CHECK(session.env.faults().Calls(HostOp::SetProperty) == 11);
    registry.Release();
    testing::CheckBalanced(session.env);
}

TEST_CASE("a failure at any step is returned at once; what was written stays") {
    const VekResult code = VEK_RESULT(0x80047775u);
    // Steps 1, 8 and 11 create the entries; the others set properties.
    for (size_t failing = 1; failing <= 14; ++failing) {
        CAPTURE(failing);
        testing::HostSession session;
        RegistryHost& registry = session.env.Make<RegistryHost>();
        const bool creates = failing == 1 || failing == 8 || failing == 11;
        // Creations that succeed before the failing step; the other earlier steps set properties.
        // For failing = 9 that is 2 creations and 6 settings, so the seventh SetProperty is made
        // to fail.
        const uint64_t creationsBefore = failing > 11 ? 3 : (failing > 8 ? 2 : (failing > 1 ? 1 : 0));
        const uint64_t settingsBefore = failing - 1 - creationsBefore;
        refhost::Instance instance(session.env);
        auto reg = instance.Get<IVekRegister>(kIidVekRegister);
        REQUIRE(reg);
        session.env.faults().Clear();
        if (creates)
            session.env.faults().FailAt(HostOp::CreateEntry, creationsBefore + 1, code);
        else
            session.env.faults().FailAt(HostOp::SetProperty, settingsBefore + 1, code);
        CHECK(reg->ops->Register(reg.get(), registry.get(), kContext) == code);
        // The failing call is counted too, but nothing may be called after it.
        CHECK(session.env.faults().Calls(HostOp::CreateEntry) == creationsBefore + (creates ? 1 : 0));
        CHECK(session.env.faults().Calls(HostOp::SetProperty) == settingsBefore + (creates ? 0 : 1));
        CheckWritten(registry, failing - 1);
        reg.reset();
        registry.Release();
    }
}

TEST_CASE("Register without a registry") {
    testing::HostSession session;
    {
        // The inner scope lets go of the interface and the instance before the balance check.
        refhost::Instance instance(session.env);
        auto reg = instance.Get<IVekRegister>(kIidVekRegister);
        REQUIRE(reg);
        CHECK(reg->ops->Register(reg.get(), nullptr, kContext) == kErrGeneric);
    }
    testing::CheckBalanced(session.env);
}
