// EditExportOptions where the host shows the dialog, through the writer of
// the loaded module: the host's dialog service is asked for, released, and
// its absence reported; two dialogs on two threads keep their choices apart.
#include "refhost/dialog_host.h"
#include "resources/options_dialog_ids.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"

#include <atomic>
#include <chrono>

using refhost::DialogHost;
using refhost::HostOp;
using testing::CheckOptions;
using testing::CurrentOptions;
using testing::ListedOptions;

TEST_CASE("without the host's dialog service: kErrNoInterface, nothing changed") {
    testing::WriterFixture s;
    IVekWriter* writer = s.writer.get();
    REQUIRE(s.SetDepth(kDepth16) == kVekOk);
    auto& given = s.env.Make<refhost::PropertyListHost>();
    HostPropertyList* cell = nullptr;
    CHECK(writer->ops->EditExportOptions(writer, nullptr, &cell) == kErrNoInterface);
    CHECK(cell == nullptr);
    cell = given.get();
    CHECK(writer->ops->EditExportOptions(writer, nullptr, &cell) == kErrNoInterface);
    CHECK(cell == given.get());
    CHECK(given.properties().empty());
    CHECK(s.env.faults().Calls(HostOp::CreateList) == 0);
    CHECK(s.env.callback().openResourceUses() == 0);
    CheckOptions(CurrentOptions(writer), kDepth16);
    given.Release();

    // A host whose service fails to come is the same to the module.
    s.env.InstallDialogHost();
    s.env.faults().FailAt(HostOp::CreateHostObject, s.env.faults().Calls(HostOp::CreateHostObject) + 1,
                          kErrOutOfMemory);
    cell = nullptr;
    CHECK(writer->ops->EditExportOptions(writer, nullptr, &cell) == kErrNoInterface);
    CHECK(cell == nullptr);
    CHECK(writer->ops->EditExportOptions(writer, nullptr, nullptr) == kErrGeneric);
}

TEST_CASE("with the host's dialog service: the dialog runs in it and the service is released") {
    testing::WriterFixture s;
    IVekWriter* writer = s.writer.get();
    DialogHost& dialogs = s.env.InstallDialogHost();
    int owner = 0;
    dialogs.Expect({DialogHost::Click(BMP_ID_DEPTH_8RLE), DialogHost::Press(BMP_ID_OK)});
    vek::HostRef<HostPropertyList> list;
    CHECK(writer->ops->EditExportOptions(writer, &owner, list.out()) == kVekOk);
    CheckOptions(CurrentOptions(writer), kDepth8RLE);
    CheckOptions(ListedOptions(list.get()), kDepth8RLE);
    REQUIRE(dialogs.runs().size() == 1);
    CHECK(dialogs.runs()[0].owner == &owner);
    CHECK(dialogs.runs()[0].checkedAtOpen == std::vector<int32_t>{BMP_ID_DEPTH_24});
    // When the fixture ends, the service must be held by the host alone again.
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
        while (count.load() < parties && std::chrono::steady_clock::now() < deadline) testing::YieldThread();
        metSoFar = metSoFar && count.load() >= parties;
    };
    auto user = [&](int which, testing::TwoDialogs::Side side, testing::TwoDialogs::Outcome& out) {
        refhost::Environment env(testing::TheModule());
        DialogHost& dialogs = env.InstallDialogHost();
        {
            refhost::Instance instance(env);
            auto writer = instance.Get<IVekWriter>(kIidVekWriter);
            met[which] = writer && refhost::SetOutputDepth(env, writer.get(), side.start) == kVekOk;
            if (!met[which]) return;
            DialogHost::Script script = {DialogHost::During([&] { meet(opened, 2, met[which]); }),
                                         DialogHost::Click(side.radio),
                                         DialogHost::During([&] { meet(clicked, 2, met[which]); })};
            if (which == 1) script.push_back(DialogHost::During([&] { meet(firstOver, 2, met[which]); }));
            script.push_back(DialogHost::Press(side.button));
            dialogs.Expect(script);
            vek::HostRef<HostPropertyList> list;
            out.result = writer->ops->EditExportOptions(writer.get(), nullptr, list.out());
            if (which == 0) ++firstOver;
            out.current = CurrentOptions(writer.get());
            out.listed = ListedOptions(list.get());
        }
        out.report = env.Report();
    };
    testing::TwoDialogs::Outcome first, second;
    testing::RunOnThreads(
        {[&] { user(0, testing::TwoDialogs::kFirst, first); }, [&] { user(1, testing::TwoDialogs::kSecond, second); }});

    CHECK(met[0]);
    CHECK(met[1]);
    testing::CheckTwoDialogsApart(first, second);
}
