// EditExportOptions where the host shows the dialog: the host's dialog
// service is asked for, released, and its absence reported; two dialogs on
// two threads keep their choices apart.
#include "frame/codec_instance.h"
#include "refhost/dialog_host.h"
#include "refhost/property_list_host.h"
#include "resources/options_dialog_ids.h"
#include "tests/support/module_fixture.h"
#include "tests/support/two_dialogs.h"
#include "writer/options_dialog.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using refhost::DialogHost;
using refhost::HostOp;

namespace {

int32_t& DepthOf(refhost::Instance& instance) { return bmp::CodecOf(instance.object()).outputDepth; }

}  // namespace

TEST_CASE("without the host's dialog service: kErrNoInterface, nothing changed") {
    testing::HostSession session;
    auto& env = session.env;
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        DepthOf(instance) = kDepth16;
        auto& given = env.Make<refhost::PropertyListHost>();
        HostPropertyList* cell = nullptr;
        CHECK(bmp::EditExportOptions(instance.object(), nullptr, &cell) == kErrNoInterface);
        CHECK(cell == nullptr);
        cell = given.get();
        CHECK(bmp::EditExportOptions(instance.object(), nullptr, &cell) == kErrNoInterface);
        CHECK(cell == given.get());
        CHECK(given.properties().empty());
        CHECK(DepthOf(instance) == kDepth16);
        CHECK(env.faults().Calls(HostOp::CreateList) == 0);
        CHECK(env.callback().openResourceUses() == 0);
        given.Release();

        // A host whose service fails to come is the same to the module.
        env.InstallDialogHost();
        env.faults().FailAt(HostOp::CreateHostObject, 3, kErrOutOfMemory);
        cell = nullptr;
        CHECK(bmp::EditExportOptions(instance.object(), nullptr, &cell) == kErrNoInterface);
        CHECK(cell == nullptr);
        CHECK(bmp::EditExportOptions(instance.object(), nullptr, nullptr) == kErrGeneric);
        CHECK(bmp::EditExportOptions(nullptr, nullptr, &cell) == kErrGeneric);
    }
    testing::CheckBalanced(env);
}

TEST_CASE("with the host's dialog service: the dialog runs in it and the service is released") {
    testing::HostSession session;
    auto& env = session.env;
    DialogHost& dialogs = env.InstallDialogHost();
    {
        refhost::Instance instance(env);
        REQUIRE(instance.initResult() == kVekOk);
        int owner = 0;
        dialogs.Expect({DialogHost::Click(BMP_ID_DEPTH_8RLE), DialogHost::Press(BMP_ID_OK)});
        vek::HostRef<HostPropertyList> list;
        CHECK(bmp::EditExportOptions(instance.object(), &owner, list.out()) == kVekOk);
        CHECK(DepthOf(instance) == kDepth8RLE);
        REQUIRE(list);
        auto* props = refhost::PropertyListHost::From(list.get());
        CHECK(props->Int(kPropKeyBitsPerPixel) == 8);
        CHECK(props->Int(kPropKeyCompression) == 1);
        REQUIRE(dialogs.runs().size() == 1);
        CHECK(dialogs.runs()[0].owner == &owner);
    }
    // The service is held by the host alone again, the factory is gone.
    testing::CheckBalanced(env);
}

TEST_CASE("two dialogs open at once on two threads keep their choices apart") {
    // Each thread has its own host session; both dialogs are open before
    // either user clicks, and both have clicked before either presses a button.
    std::atomic<int> opened{0};
    std::atomic<int> clicked{0};
    auto waitFor = [](std::atomic<int>& count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return count.load() >= 2;
    };
    auto user = [&](testing::TwoDialogs::Side side, testing::TwoDialogs::Outcome& out, bool& met) {
        refhost::Environment env(testing::TheModule());
        DialogHost& dialogs = env.InstallDialogHost();
        {
            refhost::Instance instance(env);
            DepthOf(instance) = side.start;
            met = true;
            dialogs.Expect({DialogHost::During([&] { ++opened; met = waitFor(opened) && met; }),
                            DialogHost::Click(side.radio),
                            DialogHost::During([&] { ++clicked; met = waitFor(clicked) && met; }),
                            DialogHost::Press(side.button)});
            vek::HostRef<HostPropertyList> list;
            out.result = bmp::EditExportOptions(instance.object(), nullptr, list.out());
            out.depth = DepthOf(instance);
            if (list) out.bits = refhost::PropertyListHost::From(list.get())->Int(kPropKeyBitsPerPixel);
        }
        out.report = env.Report();
    };
    testing::TwoDialogs::Outcome first, second;
    bool firstMet = false, secondMet = false;
    std::thread a(user, testing::TwoDialogs::kFirst, std::ref(first), std::ref(firstMet));
    std::thread b(user, testing::TwoDialogs::kSecond, std::ref(second), std::ref(secondMet));
    a.join();
    b.join();

    CHECK(firstMet);
    CHECK(secondMet);
    testing::CheckTwoDialogsApart(first, second);
}
