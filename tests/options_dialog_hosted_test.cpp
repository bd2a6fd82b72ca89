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
    // Each thread has its own host session. Both dialogs are open before
    // either user clicks, both have clicked before either presses a button,
    // and the first dialog is over before the second is cancelled.
    std::atomic<int> opened{0}, clicked{0}, firstOver{0};
    bool met[2] = {false, false};
    auto meet = [](std::atomic<int>& count, int parties, bool& metSoFar) {
        ++count;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count.load() < parties && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        metSoFar = metSoFar && count.load() >= parties;
    };
    auto user = [&](int which, testing::TwoDialogs::Side side, testing::TwoDialogs::Outcome& out) {
        refhost::Environment env(testing::TheModule());
        DialogHost& dialogs = env.InstallDialogHost();
        {
            refhost::Instance instance(env);
            DepthOf(instance) = side.start;
            met[which] = true;
            DialogHost::Script script = {DialogHost::During([&] { meet(opened, 2, met[which]); }),
                                         DialogHost::Click(side.radio),
                                         DialogHost::During([&] { meet(clicked, 2, met[which]); })};
            if (which == 1) script.push_back(DialogHost::During([&] { meet(firstOver, 2, met[which]); }));
            script.push_back(DialogHost::Press(side.button));
            dialogs.Expect(script);
            vek::HostRef<HostPropertyList> list;
            out.result = bmp::EditExportOptions(instance.object(), nullptr, list.out());
            if (which == 0) ++firstOver;
            out.depth = DepthOf(instance);
            if (list) out.bits = refhost::PropertyListHost::From(list.get())->Int(kPropKeyBitsPerPixel);
        }
        out.report = env.Report();
    };
    testing::TwoDialogs::Outcome first, second;
    std::thread a(user, 0, testing::TwoDialogs::kFirst, std::ref(first));
    std::thread b(user, 1, testing::TwoDialogs::kSecond, std::ref(second));
    a.join();
    b.join();

    CHECK(met[0]);
    CHECK(met[1]);
    testing::CheckTwoDialogsApart(first, second);
}
