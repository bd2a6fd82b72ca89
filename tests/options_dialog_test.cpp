// The options dialog without a window system: its rules (starting radio
// button, the choice on OK, the placement and its clamps) and the whole
// EditExportOptions run, with the host's dialog service playing the user.
#include "refhost/dialog_host.h"
#include "refhost/image_export.h"
#include "refhost/property_list_host.h"
#include "resources/options_dialog_ids.h"
#include "tests/support/module_fixture.h"
#include "writer/options/host_dialog_platform.h"
#include "writer/options/options_dialog.h"
#include "writer/options/options_dialog_logic.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

using refhost::DialogHost;
using refhost::HostOp;

namespace {

// The depth whose two properties GetExportOptions gives, or -1.
int32_t DepthOf(IVekWriter* writer) {
    // Starts as null so that GetExportOptions has an empty cell to fill; the reference it puts
    // there is given back below.
    HostPropertyList* list = nullptr;
    REQUIRE(writer->ops->GetExportOptions(writer, &list) == kVekOk);
    const refhost::PropertyListHost* host = refhost::PropertyListHost::From(list);
    // Both values are copied out before the Release, after which host may point to a destroyed
    // list.
    const std::optional<int32_t> bits = host->Int(kPropKeyBitsPerPixel), compression = host->Int(kPropKeyCompression);
    list->ops->Release(list);
    for (int32_t depth = kDepth8; depth <= kDepth32Alpha; ++depth) {
        const refhost::DepthProperties properties = refhost::PropertiesOf(depth);
        // Both properties must match, because bits alone cannot tell the two 8-bit depths apart:
        // they are 8 with compression 0 and 8 with compression 1. A missing property is nullopt,
        // equals no number, and so leads to -1.
        if (bits == properties.bits && compression == properties.compression) return depth;
    }
    return -1;
}

constexpr int32_t kOk = BMP_ID_OK;
constexpr int32_t kCancel = BMP_ID_CANCEL;

// One instance, a dialog service with a scripted user, and the check that
// everything came back once the test is over.
struct DialogSession {
    // Members are built in this order and each needs the ones above it: the environment comes
    // first, then its dialog service, the instance, and the writer taken from that instance.
    testing::HostSession session;
    refhost::Environment& env = session.env;
    DialogHost& dialogs = env.InstallDialogHost();
    // Optional so that the destructor can end the instance early, while the environment is still
    // there to be checked.
    std::optional<refhost::Instance> instance{std::in_place, env};
    vek::HostRef<IVekWriter> writer = instance->Get<IVekWriter>(kIidVekWriter);
    bmp::HostDialogPlatform platform{dialogs.get()};

    DialogSession() {
        REQUIRE(instance->initResult() == kVekOk);
        REQUIRE(writer);
    }
    ~DialogSession() {
        // The writer goes before the instance it came from, and both go before the checks, since a
        // reference still held here would count as one left behind.
        writer.reset();
        instance.reset();
        // A script still queued means a dialog the test expected was never run.
        CHECK_FALSE(dialogs.scriptsLeft());
        testing::CheckBalanced(env);
    }
    // The instance's output depth, as the host sets and reads it.
    void SetDepth(int32_t depth) { REQUIRE(refhost::SetOutputDepth(env, writer.get(), depth) == kVekOk); }
    int32_t Depth() { return DepthOf(writer.get()); }
    VekResult Edit(HostPropertyList** list, void* owner = nullptr) {
        // Calls the dialog code directly with this session's platform, not through the writer's
        // EditExportOptions. Note that the owner and list arguments change places here.
        return bmp::RunOptionsDialog(platform, instance->object(), owner, list);
    }
};

std::optional<int32_t> IntOf(HostPropertyList* list, const char* key) {
    // The list must not be null, which is why CheckOptions requires that first. A property that
    // was never set gives nullopt.
    return refhost::PropertyListHost::From(list)->Int(key);
}

void CheckOptions(HostPropertyList* list, int32_t bits, int32_t compression) {
    REQUIRE(list != nullptr);
    CHECK_MESSAGE(IntOf(list, kPropKeyBitsPerPixel) == bits, "want bits " << bits);
    CHECK_MESSAGE(IntOf(list, kPropKeyCompression) == compression, "want compression " << compression);
}

// A window whose radio buttons are set by hand, in states clicks cannot make.
class CheckedSet final : public bmp::DialogWindow {
public:
    explicit CheckedSet(std::set<int32_t> checked) : checked_(std::move(checked)) {}
    void CheckRadio(int32_t, int32_t, int32_t) override {}
    // The one answer that matters here; the other members do nothing or report an empty window,
    // because the depth is worked out from the checked buttons alone.
    bool IsChecked(int32_t id) override { return checked_.count(id) != 0; }
    void End(int32_t) override {}
    bmp::ScreenRect Rect() override { return {0, 0, 0, 0}; }
    bool OwnerRect(bmp::ScreenRect*) override { return false; }
    bmp::ScreenSize Screen() override { return {0, 0}; }
    void MoveTo(int32_t, int32_t) override {}

private:
    std::set<int32_t> checked_;
};

}  // namespace

// The ids are written as numbers, the same ones the dialog template carries, so a renumbered
// button shows up here. The values -1, 5 and 0x7FFFFFFF stand for every depth the dialog does not
// know.
TEST_CASE("the starting radio button is the current depth's, 24-bit for any other value") {
    const struct {
        int32_t depth;
        int32_t radio;
    } cases[] = {{kDepth8, 1000},       {kDepth8RLE, 1001}, {kDepth16, 1002}, {kDepth24, 1003},
                 {kDepth32Alpha, 1004}, {-1, 1003},         {5, 1003},        {0x7FFFFFFF, 1003}};
    for (const auto& c : cases) {
        CAPTURE(c.depth);
        CHECK(bmp::RadioForDepth(c.depth) == c.radio);
    }
}

// Pairs fix the order of the questions: 1002 and 1003 together give 16-bit, 1001 and 1004 give
// 8-bit compressed. The ids 999 and 1005 lie just outside the radio buttons and must be ignored,
// so the two of them alone fall back to 24-bit.
TEST_CASE("OK takes the first checked of 8, 8 compressed, 16, 24; then 32; else 24") {
    const struct {
        std::set<int32_t> checked;
        int32_t depth;
    } cases[] = {
        {{1000}, kDepth8},          {{1001}, kDepth8RLE},     {{1002}, kDepth16},
        {{1003}, kDepth24},         {{1004}, kDepth32Alpha},  {{}, kDepth24},
        {{1001, 1004}, kDepth8RLE}, {{1003, 1002}, kDepth16}, {{1004, 1005}, kDepth32Alpha},
        {{999, 1005}, kDepth24},
    };
    for (const auto& c : cases) {
        CheckedSet window(c.checked);
        int32_t have = bmp::DepthFromCheckedRadios(window);
        CHECK_MESSAGE(have == c.depth, "have " << have << ", want " << c.depth);
    }
}

TEST_CASE("the dialog is centred on its owner, then clamped once per axis") {
    // Each axis starts at the owner's edge plus half the difference in size. For the owner from
    // 300 to 401 and a dialog 200 wide that is 300 + (101 - 200) / 2 = 300 - 49 = 251; rounding
    // down instead of toward zero would give 250.
    const bmp::ScreenSize screen{1024, 768};
    const struct {
        const char* name;
        bmp::ScreenRect dialog;
        bmp::ScreenRect owner;
        int32_t x, y;
    } cases[] = {
        {"centred", {0, 0, 200, 100}, {100, 100, 500, 400}, 200, 200},
        {"halves truncate toward zero", {0, 0, 200, 100}, {300, 300, 401, 351}, 251, 276},
        {"odd owner, even dialog", {0, 0, 200, 100}, {0, 0, 1023, 767}, 411, 333},
        {"far right: right edge on the screen's", {0, 0, 200, 100}, {900, 100, 1300, 400}, 824, 200},
        {"bottom: bottom edge on the screen's", {0, 0, 200, 100}, {100, 700, 500, 1000}, 200, 668},
        {"left of and above the screen: 0", {0, 0, 200, 100}, {-500, -400, -100, -100}, 0, 0},
        {"the dialog's own position does not count", {700, 500, 900, 600}, {100, 100, 500, 400}, 200, 200},
        {"wider and taller than the screen, centred: 0", {0, 0, 1200, 900}, {0, 0, 1024, 768}, 0, 0},
        {"wider than the screen, right of centre: negative", {0, 0, 1200, 900}, {800, 600, 1000, 700}, -176, -132},
    };
    for (const auto& c : cases) {
        CAPTURE(c.name);
        // A negative origin becomes 0 and is not looked at again: 1200 wide on 1024 centres at -88
        // and ends at 0. Otherwise an overhanging right edge is pulled back, also just once: an
        // origin of 300 becomes 1024 - 1200 = -176 and stays negative.
        bmp::ScreenPoint at = bmp::CenteredOrigin(c.dialog, c.owner, screen);
        CHECK_MESSAGE((at.x == c.x && at.y == c.y), "have " << at.x << "," << at.y << ", want " << c.x << "," << c.y);
    }
}

TEST_CASE("the user's clicks decide the depth and the two properties") {
    const struct {
        const char* name;
        int32_t start;
        std::vector<int32_t> clicks;
        int32_t button;
        int32_t checkedAtOpen;
        VekResult result;
        int32_t depth;
        // Not looked at in the Cancel case, where the list must stay empty.
        int32_t bits, compression;  // on OK
    } cases[] = {
        {"8-bit compressed, OK unchanged", kDepth8RLE, {}, kOk, 1001, kVekOk, kDepth8RLE, 8, 1},
        {"32-bit with alpha chosen", kDepth24, {1004}, kOk, 1003, kVekOk, kDepth32Alpha, 32, 0},
        {"16-bit chosen, then Cancel", kDepth24, {1002}, kCancel, 1003, kErrCancelled, kDepth24, 0, 0},
        {"the last click counts", kDepth16, {1003, 1000}, kOk, 1002, kVekOk, kDepth8, 8, 0},
        {"8-bit compressed from 32", kDepth32Alpha, {1001}, kOk, 1004, kVekOk, kDepth8RLE, 8, 1},
    };
    for (const auto& c : cases) {
        CAPTURE(c.name);
        // A new session for each case, so that the count of runs starts from zero and no depth
        // carries over.
        DialogSession s;
        s.SetDepth(c.start);
        DialogHost::Script script;
        for (int32_t radio : c.clicks) script.push_back(DialogHost::Click(radio));
        script.push_back(DialogHost::Press(c.button));
        // The script must be queued before Edit, which returns only when the dialog is over.
        s.dialogs.Expect(script);

        // Declared after the session, so its reference is gone before the session's destructor
        // checks the balance.
        vek::HostRef<HostPropertyList> list;
        CHECK(s.Edit(list.out()) == c.result);
        CHECK(s.Depth() == c.depth);
        REQUIRE(s.dialogs.runs().size() == 1);
        const DialogHost::Run& run = s.dialogs.runs()[0];
        CHECK(run.templateId == BMP_OPTIONS_DIALOG);
        // Comparing the whole vector also proves that no second radio button was checked at the
        // start.
        CHECK(run.checkedAtOpen == std::vector<int32_t>{c.checkedAtOpen});
        // Radio clicks reach the dialog as commands it leaves to the system.
        CHECK(run.unhandled == c.clicks);
        REQUIRE(list);  // made for an empty cell, whatever the outcome
        if (c.result == kVekOk) {
            CheckOptions(list.get(), c.bits, c.compression);
        } else {
            CHECK(refhost::PropertyListHost::From(list.get())->properties().empty());
        }
    }
}

TEST_CASE("a list already in the cell is used as it is and keeps its other properties") {
    DialogSession s;
    s.SetDepth(kDepth24);
    auto& given = s.env.Make<refhost::PropertyListHost>();
    given.SetInt("Other", 7);
    // A stale value that OK must overwrite: 99 has to become 8, while "Other" is left alone.
    given.SetInt(kPropKeyBitsPerPixel, 99);
    HostPropertyList* cell = given.get();
    s.dialogs.Expect({DialogHost::Click(1001), DialogHost::Press(kOk)});

    CHECK(s.Edit(&cell) == kVekOk);
    CHECK(cell == given.get());
    // A list made by the host would show in this count even if it were thrown away afterwards.
    CHECK(s.env.faults().Calls(HostOp::CreateList) == 0);
    CheckOptions(cell, 8, 1);
    CHECK(given.Int("Other") == 7);
    // Gives back the test's own reference; with it still held, the session's balance check would
    // fail.
    given.Release();
}

TEST_CASE("the dialog loads from the module BeginResourceUse answers, inside one resource use") {
    DialogSession s;
    // Only the address matters: it plays the module handle and is compared, not used as a module.
    int marker = 0;
    s.env.callback().setResourceModule(&marker);
    // Starts at -1, so a step that never ran cannot be taken for a count of 0 or 1.
    int openDuringDialog = -1;
    s.dialogs.Expect(
        {DialogHost::During([&] { openDuringDialog = s.env.callback().openResourceUses(); }), DialogHost::Press(kOk)});
    vek::HostRef<HostPropertyList> list;
    CHECK(s.Edit(list.out()) == kVekOk);
    REQUIRE(s.dialogs.runs().size() == 1);
    CHECK(s.dialogs.runs()[0].resourceModule == &marker);
    CHECK(openDuringDialog == 1);
    // One use during the dialog and none after it means the use was ended as well as begun.
    CHECK(s.env.callback().openResourceUses() == 0);
}

TEST_CASE("a dialog that is not shown counts as cancelled, even when the platform answers 0") {
    // The value 1 is the OK button's id in the dialog template, so neither it nor 0 may be taken
    // for a choice when no dialog was shown.
    for (int32_t answer : {-1, 0, 1}) {
        CAPTURE(answer);
        DialogSession s;
        s.SetDepth(kDepth16);
        s.dialogs.ExpectNotShown(answer);
        vek::HostRef<HostPropertyList> list;
        CHECK(s.Edit(list.out()) == kErrCancelled);
        CHECK(s.Depth() == kDepth16);
        REQUIRE(list);  // the list made for the empty cell stays there, empty
        CHECK(refhost::PropertyListHost::From(list.get())->properties().empty());
    }
}

TEST_CASE("refusals and host failures leave no reference behind") {
    SUBCASE("null list cell or owner: kErrGeneric, no host call") {
        DialogSession s;
        CHECK(s.Edit(nullptr) == kErrGeneric);
        HostPropertyList* cell = nullptr;
        // The null under test is the second argument, where Edit passes the instance's object. The
        // owner window after it may be null, as other tests here do with success.
        CHECK(bmp::RunOptionsDialog(s.platform, nullptr, nullptr, &cell) == kErrGeneric);
        CHECK(s.env.faults().Calls(HostOp::CreateHostObject) == 0);
        CHECK(s.dialogs.runs().empty());
    }
    // The very same value must come back, so a failure turned into some other code on the way is
    // noticed.
    const VekResult hostCode = VEK_RESULT(0x80041234u);
    for (HostOp failing : {HostOp::CreateHostObject, HostOp::CreateList}) {
        // The test case runs again for each subcase, and the host call's name keeps the two passes
        // of this loop apart.
        SUBCASE(refhost::HostOpName(failing)) {
            // Its code comes back, nothing is shown, the factory (if any) is released.
            DialogSession s;
            // Calls are counted from 1. Setting up the session makes no CreateHostObject call, as
            // the null checks above show, so the first one belongs to the dialog run.
            s.env.faults().FailAt(failing, 1, hostCode);
            HostPropertyList* cell = nullptr;
            CHECK(s.Edit(&cell) == hostCode);
            CHECK(cell == nullptr);
            CHECK(s.dialogs.runs().empty());
            CHECK(s.env.ledger().Alive("HostPropertyListFactory") == 0);
        }
    }
}

TEST_CASE("a failed SetProperty after OK is returned; the depth is taken all the same") {
    const VekResult hostCode = VEK_RESULT(0x80041234u);
    // Bits per pixel is set first and compression second, so the number picks which of the two
    // fails.
    for (uint64_t failing : {1u, 2u}) {
        CAPTURE(failing);
        DialogSession s;
        s.env.faults().FailAt(HostOp::SetProperty, failing, hostCode);
        s.dialogs.Expect({DialogHost::Click(1002), DialogHost::Press(kOk)});
        vek::HostRef<HostPropertyList> list;
        CHECK(s.Edit(list.out()) == hostCode);
        CHECK(s.Depth() == kDepth16);
        REQUIRE(list);
        // If the first call fails, the second is not made and neither property is there. If the
        // second fails, the 16 already stored stays in the list.
        CHECK(IntOf(list.get(), kPropKeyBitsPerPixel) == (failing == 1 ? std::nullopt : std::optional<int32_t>(16)));
        CHECK(IntOf(list.get(), kPropKeyCompression) == std::nullopt);
    }
}

TEST_CASE("the dialog is centred on its owner, or on the screen without one, and kept on the screen") {
    // The addresses of these variables serve as window handles; their values are not used.
    int centre = 0, farRight = 0, bottom = 0, aboveLeft = 0, unknown = 0;
    const struct {
        const char* name;
        void* owner;
        VekRect placed;
    } cases[] = {
        {"no owner: centre of the screen", nullptr, {394, 313, 630, 455}},
        {"owner in the middle", &centre, {394, 313, 630, 455}},
        {"owner at the far right", &farRight, {788, 129, 1024, 271}},
        {"owner at the bottom", &bottom, {82, 626, 318, 768}},
        {"owner above and left of the screen", &aboveLeft, {0, 0, 236, 142}},
        {"owner the host cannot place: centre of the screen", &unknown, {394, 313, 630, 455}},
    };
    // With a dialog of 236 by 142 on 1024 by 768, the centre is (1024 - 236) / 2 = 394 and (768 -
    // 142) / 2 = 313. The far right owner would put the left edge at 900 + (500 - 236) / 2 = 1032,
    // which is pulled back to 1024 - 236 = 788.
    for (const auto& c : cases) {
        CAPTURE(c.name);
        DialogSession s;
        s.dialogs.SetScreen(1024, 768);
        s.dialogs.SetDialogSize(236, 142);
        // This owner is itself centred on the screen, so it gives the same place as no owner. The
        // variable unknown is deliberately not added, which makes it the window the host cannot
        // place.
        s.dialogs.AddWindow(&centre, {312, 234, 712, 534});
        s.dialogs.AddWindow(&farRight, {900, 50, 1400, 350});
        s.dialogs.AddWindow(&bottom, {0, 600, 400, 1000});
        s.dialogs.AddWindow(&aboveLeft, {-800, -600, -100, -100});
        s.dialogs.Expect({DialogHost::Press(kCancel)});
        vek::HostRef<HostPropertyList> list;
        CHECK(s.Edit(list.out(), c.owner) == kErrCancelled);
        REQUIRE(s.dialogs.runs().size() == 1);
        const DialogHost::Run& run = s.dialogs.runs()[0];
        CHECK(run.owner == c.owner);
        const VekRect& p = run.placed;
        CHECK_MESSAGE((p.left == c.placed.left && p.top == c.placed.top && p.right == c.placed.right &&
                       p.bottom == c.placed.bottom),
                      "have " << p.left << "," << p.top << "-" << p.right << "," << p.bottom);
    }
}

TEST_CASE("a host that cannot tell the screen's size leaves the dialog where it stands") {
    DialogSession s;
    int owner = 0;
    s.dialogs.SetScreen(0, 0);
    s.dialogs.SetDialogSize(236, 142);
    s.dialogs.AddWindow(&owner, {100, 100, 500, 400});
    s.dialogs.Expect({DialogHost::Press(kOk)});
    vek::HostRef<HostPropertyList> list;
    CHECK(s.Edit(list.out(), &owner) == kVekOk);
    REQUIRE(s.dialogs.runs().size() == 1);
    const VekRect& p = s.dialogs.runs()[0].placed;
    // Centring on this owner would give 182,179, and clamping that to a screen of size 0 would
    // give -236,-142, so 0,0 shows that neither step was done.
    CHECK_MESSAGE((p.left == 0 && p.top == 0), "have " << p.left << "," << p.top << ", want 0,0");
}

TEST_CASE("a dialog opened inside another's run keeps its own choice") {
    for (int32_t outerButton : {kOk, kCancel}) {
        CAPTURE(outerButton);
        DialogSession s;
        // Declared after the session, so this instance and the writer taken from it are gone
        // before the session checks the balance.
        refhost::Instance second(s.env);
        REQUIRE(second.initResult() == kVekOk);
        auto secondWriter = second.Get<IVekWriter>(kIidVekWriter);
        REQUIRE(secondWriter);
        s.SetDepth(kDepth8RLE);

        vek::HostRef<HostPropertyList> innerList;
        // Starts as a failure, so an inner dialog that never ran is caught by the check below.
        VekResult inner = kErrGeneric;
        // Scripts are used in the order they are queued: the outer dialog opens first and takes
        // this one, and the dialog it opens in the middle takes the next. The outer click comes
        // before the inner run, so a choice kept in shared state would be overwritten by the inner
        // 1004.
        s.dialogs.Expect({DialogHost::Click(1002), DialogHost::During([&] {
                              inner = bmp::RunOptionsDialog(s.platform, second.object(), nullptr, innerList.out());
                          }),
                          DialogHost::Press(outerButton)});
        s.dialogs.Expect({DialogHost::Click(1004), DialogHost::Press(kOk)});

        vek::HostRef<HostPropertyList> outerList;
        VekResult outer = s.Edit(outerList.out());
        CHECK(inner == kVekOk);
        CHECK(DepthOf(secondWriter.get()) == kDepth32Alpha);
        CheckOptions(innerList.get(), 32, 0);
        REQUIRE(s.dialogs.runs().size() == 2);
        CHECK(s.dialogs.runs()[0].checkedAtOpen == std::vector<int32_t>{1003});  // the inner run ended first
        // The outer dialog started from the 8-bit compressed depth set above, the inner one from a
        // new instance's 24-bit.
        CHECK(s.dialogs.runs()[1].checkedAtOpen == std::vector<int32_t>{1001});
        if (outerButton == kOk) {
            CHECK(outer == kVekOk);
            CHECK(s.Depth() == kDepth16);
            CheckOptions(outerList.get(), 16, 0);
        } else {
            CHECK(outer == kErrCancelled);
            // Cancelling the outer dialog drops its click on 1002, and the inner dialog's OK must
            // not reach this instance either.
            CHECK(s.Depth() == kDepth8RLE);
        }
    }
}
