// The DLL as a Windows host loads it: copied into a plug-in folder, loaded
// from there with LoadLibrary, registered, used to write real BMP files, and
// unloaded only once DllCanUnloadNow answers 0.
#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "refhost/read_bmp.h"
#include "refhost/registry_host.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/golden_files.h"
#include "tests/support/module_fixture.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"

#include <windows.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A host's plug-in folder with the module copied into it.
class PluginFolder {
public:
    PluginFolder() {
        root_ = refhost::ModuleLibrary::ProgramFolder() + "\\plugin_host_test";
        CreateDirectoryA(root_.c_str(), nullptr);
        folder_ = root_ + "\\Plug-Ins";
        CreateDirectoryA(folder_.c_str(), nullptr);
        path_ = folder_ + "\\" + refhost::ModuleLibrary::FileName();
        copied_ = CopyFileA(refhost::ModuleLibrary::DefaultPath().c_str(), path_.c_str(), FALSE) != 0;
    }
    bool copied() const { return copied_; }
    const std::string& modulePath() const { return path_; }
    // A folder beside the plug-ins for the files the host has written.
    std::string OutputFolder() const {
        std::string output = root_ + "\\Output";
        CreateDirectoryA(output.c_str(), nullptr);
        return output;
    }

private:
    std::string root_;
    std::string folder_;
    std::string path_;
    bool copied_ = false;
};

// What a host keeps of a loaded plug-in, and its unload rule.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path) { module_ = refhost::ModuleLibrary::Load(path, &error_); }
    const refhost::ModuleLibrary* module() const { return module_.get(); }
    const std::string& error() const { return error_; }
    // Unloads the module when it says it may be; true once it is unloaded.
    bool TryUnload() {
        if (module_ && module_->CanUnloadNow() == kVekOk) module_.reset();
        return !module_;
    }

private:
    std::unique_ptr<refhost::ModuleLibrary> module_;
    std::string error_;
};

bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// Reads the file at `path` back through the module and compares every pixel
// with the colour its depth stores for the source image.
void CheckReadBack(const refhost::ModuleLibrary& module, const refhost::SourceImage& source, int32_t depth,
                   const std::string& path) {
    refhost::Environment env(module);
    refhost::ReadOutcome read = refhost::ReadBmpFile(env, path);
    REQUIRE(read.result == kVekOk);
    const refhost::Image image = refhost::ToRGB(read.image);
    REQUIRE(image.width == source.width);
    REQUIRE(image.height == source.height);
    REQUIRE(image.componentBits == 8);
    const testing::Bytes indices = testing::StoredIndices(testing::ReadFile(path));
    size_t mismatches = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* have = image.row(y) + static_cast<size_t>(x) * static_cast<size_t>(image.components);
            refhost::Rgba got = {have[0], have[1], have[2], image.components == 4 ? have[3] : uint8_t{255}};
            if (depth == kDepth16) got = {uint8_t(got[0] >> 3), uint8_t(got[1] >> 3), uint8_t(got[2] >> 3), 255};
            const refhost::Rgba want = testing::StoredColour(source, depth, indices, x, y);
            if (got != want && mismatches++ < 3)
                FAIL_CHECK("pixel (" << x << ", " << y << "): have " << got << ", want " << want);
        }
    }
    CHECK(mismatches == 0);
    CHECK_MESSAGE(env.Report().empty(), env.Report());
}

}  // namespace

TEST_CASE("a host copies the module into its plug-in folder, registers it and unloads it when it may") {
    PluginFolder folder;
    REQUIRE(folder.copied());
    LoadedPlugin plugin(folder.modulePath());
    REQUIRE_MESSAGE(plugin.module() != nullptr, plugin.error());

    // The copy in the plug-in folder is the module that runs.
    char loadedFrom[MAX_PATH] = {};
    GetModuleFileNameA(static_cast<HMODULE>(plugin.module()->nativeHandle()), loadedFrom, sizeof loadedFrom);
    CHECK(Lower(loadedFrom) == Lower(folder.modulePath()));

    {
        refhost::Environment env(*plugin.module());
        {
            refhost::Instance instance(env);
            REQUIRE(instance.initResult() == kVekOk);
            auto registrar = instance.Get<IVekRegister>(kIidVekRegister);
            REQUIRE(registrar);
            auto& registry = env.Make<refhost::RegistryHost>();
            CHECK(registrar->ops->Register(registrar.get(), registry.get(), 0x5A5A) == kVekOk);
            REQUIRE(registry.entries().size() == 3);
            CHECK(registry.entries()[0].context == 0x5A5A);
            CHECK(registry.entries()[0].list->String("Format") == std::string(kVekCfFormat_TranslateBMP));
            CHECK(registry.entries()[1].list->Bool("HasUI") == true);
            CHECK(registry.entries()[2].list->Bool("Hidden") == true);
            registry.Release();

            // An interface object is alive: the module stays.
            CHECK_FALSE(plugin.TryUnload());
            CHECK(IsLoaded(folder.modulePath()));
        }
        testing::CheckBalanced(env);
    }
    CHECK(plugin.TryUnload());
    CHECK_FALSE(IsLoaded(folder.modulePath()));
    CHECK(DeleteFileA(folder.modulePath().c_str()));
}

TEST_CASE("the module in the plug-in folder writes the golden files as real files and reads them back") {
    PluginFolder folder;
    REQUIRE(folder.copied());
    LoadedPlugin plugin(folder.modulePath());
    REQUIRE_MESSAGE(plugin.module() != nullptr, plugin.error());
    const std::string output = folder.OutputFolder();

    int n = 0;
    for (const testing::GoldenFile& golden : testing::GoldenFiles()) {
        // The file export here sets the depth alone; golden_test writes those through the options.
        if (golden.alphaBitFields) continue;
        INFO(std::string(golden.name));
        const std::string path = output + "\\golden-" + std::to_string(n++) + ".bmp";
        VekResult result = kErrGeneric;
        std::string problems;
        // A thread of its own: the dither starts fresh, as in a just-loaded module.
        testing::RunOnFreshThread([&] {
            refhost::Environment env(*plugin.module());
            result = refhost::ExportImageToFile(env, golden.image(), golden.depth, path);
            problems = env.Report();
        });
        REQUIRE(result == kVekOk);
        CHECK(problems.empty());
        testing::Bytes bytes = testing::ReadFile(path);
        CHECK(bytes.size() == golden.bytes);
        CHECK(testing::Checksum(bytes) == std::string(golden.checksum));
        CheckReadBack(*plugin.module(), golden.image(), golden.depth, path);
        DeleteFileA(path.c_str());
    }
    CHECK(plugin.TryUnload());
    CHECK_FALSE(IsLoaded(folder.modulePath()));
}
