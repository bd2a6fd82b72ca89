// The real "BMP Options" dialog in a real window: shown from the module's
// resources, clicked by a user on a second thread, placed on the screen, and
// two of them open at once on two threads, all through the writer's
// EditExportOptions. Runs under wine on a virtual screen.
#include "resources/options_dialog_ids.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/dialog_user_win32.h"
#include "tests/support/thread_runner.h"
#include "tests/support/writer_fixture.h"

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

using testing::CheckOptions;
using testing::CurrentOptions;
using testing::ListedOptions;
using testing::UserAction;
using testing::UserView;

namespace {

// One instance and its writer; the dialog comes from the module through the
// writer's EditExportOptions.
struct DialogSession : testing::WriterFixture {
    // Opens the dialog on this thread while `actions` are played at it.
    VekResult Edit(std::vector<UserAction> actions, HWND owner, HostPropertyList** list, UserView* view) {
        // The user is made before the call because EditExportOptions keeps this thread until the
        // dialog is over. It gets this thread's id, since the dialog runs here while the clicks
        // come from another thread.
        testing::DialogUser user(GetCurrentThreadId(), std::move(actions));
        VekResult result = writer->ops->EditExportOptions(writer.get(), owner, list);
        *view = user.Finish();
        // The writer's own answer is returned unchanged, after Finish has handed over what the
        // user saw, so a caller can check both.
        return result;
    }
};

// The pointer is passed on unchecked, so callers REQUIRE a list before they ask.
bool IsEmpty(HostPropertyList* list) { return refhost::PropertyListHost::From(list)->properties().empty(); }

void CheckUser(const UserView& view) {
    CHECK(view.found);
    CHECK(view.closedByUser);
    // What the user's thread noted is reported here, on the test's thread. FAIL_CHECK goes on
    // after a failure, so one run shows the whole list.
    for (const std::string& problem : view.problems) FAIL_CHECK(problem);
}

// A plain top-level window for the dialog to belong to.
class OwnerWindow {
public:
    OwnerWindow(int x, int y, int width, int height) {
        // The static initializer registers the class once, for the first window. Later windows
        // reuse the name, as registering it a second time in the same process would fail.
        static const char* kClass = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = &DefWindowProcA;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "BmpTestOwner";
            RegisterClassA(&windowClass);
            return "BmpTestOwner";
        }();
        // A WS_POPUP window without a caption or sizing border takes the position and size it is
        // given, which lets the tests place an owner partly or wholly off the screen.
        window_ = CreateWindowExA(0, kClass, "owner", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    }
    // Windows lets only the creating thread destroy a window, so an OwnerWindow has to end on the
    // thread that made it.
    ~OwnerWindow() { DestroyWindow(window_); }
    // A copy would destroy the same window twice.
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND get() const { return window_; }
    RECT rect() const {
        RECT rect{};
        GetWindowRect(window_, &rect);
        return rect;
    }

private:
    HWND window_;
};

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Centres agree to within the pixel the halving loses.
bool CentredOn(const RECT& dialog, const RECT& around, bool horizontally, bool vertically) {
    // left + right is twice the centre, so nothing is halved here. A 301-pixel dialog over an
    // owner from 250 to 750 may stand at 349 to 650: the sums are 999 and 1000, one apart, and
    // that passes.
    auto within1 = [](LONG a, LONG b) { return a - b <= 1 && b - a <= 1; };
    // A direction that is not asked for passes, for placements where the screen's edge decides
    // instead.
    return (!horizontally || within1(dialog.left + dialog.right, around.left + around.right)) &&
           (!vertically || within1(dialog.top + dialog.bottom, around.top + around.bottom));
}

}  // namespace

TEST_CASE("the dialog opens on the current depth and the user's choice is kept on OK only") {
    const struct {
        const char* name;
        int32_t start;
        std::vector<UserAction> actions;
        // The button checked when the dialog opens, before any click, so it follows `start` and
        // not the choice: 1000 is 8-bit, 1001 8-bit compressed, 1002 16-bit, 1003 24-bit and 1004
        // 32-bit with alpha.
        int checked;
        VekResult result;
        // The writer's depth afterwards: the last choice on OK, `start` again on every way of
        // cancelling.
        int32_t depth;
    } cases[] = {
        {"8-bit compressed, OK unchanged", kDepth8RLE, {UserAction::Click(BMP_ID_OK)}, 1001, kVekOk, kDepth8RLE},
        {"32-bit with alpha chosen",
         kDepth24,
         {UserAction::Click(1004), UserAction::Click(BMP_ID_OK)},
         1003,
         kVekOk,
         kDepth32Alpha},
        {"16-bit chosen, then Cancel",
         kDepth24,
         {UserAction::Click(1002), UserAction::Click(BMP_ID_CANCEL)},
         1003,
         kErrCancelled,
         kDepth24},
        {"8-bit chosen, then Escape",
         kDepth16,
         {UserAction::Click(1000), UserAction::Escape()},
         1002,
         kErrCancelled,
         kDepth16},
        {"24-bit chosen, then the close box",
         kDepth8,
         {UserAction::Click(1003), UserAction::CloseBox()},
         1000,
         kErrCancelled,
         kDepth8},
        {"two clicks, the last counts",
         kDepth32Alpha,
         {UserAction::Click(1000), UserAction::Click(1002), UserAction::Click(BMP_ID_OK)},
         1004,
         kVekOk,
         kDepth16},
    };
    for (const auto& c : cases) {
        CAPTURE(c.name);
        // A new session for each case, so a depth kept by one cannot pass for the start of the
        // next.
        DialogSession s;
        REQUIRE(s.SetDepth(c.start) == kVekOk);
        vek::HostRef<HostPropertyList> list;
        UserView view;
        CHECK(s.Edit(c.actions, nullptr, list.out(), &view) == c.result);
        CheckUser(view);
        CHECK(view.caption == "BMP Options");
        // Comparing the whole vector also fails when no button or more than one is checked.
        CHECK(view.checked == std::vector<int>{c.checked});
        CheckOptions(CurrentOptions(s.writer.get()), c.depth);
        // The template came through the module's own handle, inside one resource use.
        CHECK(s.env.callback().lastModuleHandle() == testing::TheModule().nativeHandle());
        CHECK(s.env.callback().openResourceUses() == 0);
        REQUIRE(list);
        // A list comes back either way, but it holds the options only after OK; a cancelled edit
        // leaves it empty.
        if (c.result == kVekOk) {
            CheckOptions(ListedOptions(list.get()), c.depth);
        } else {
            CHECK(IsEmpty(list.get()));
        }
    }
}

namespace {

// Where the dialog stands when it opens over `owner` (null: none); the user cancels.
RECT PlacedOver(HWND owner) {
    // The rectangle has to come from the user's view, because the dialog is gone by the time Edit
    // returns.
    DialogSession s;
    vek::HostRef<HostPropertyList> list;
    UserView view;
    CHECK(s.Edit({UserAction::Click(BMP_ID_CANCEL)}, owner, list.out(), &view) == kErrCancelled);
    CheckUser(view);
    return view.rect;
}

}  // namespace

TEST_CASE("the dialog is centred on its owner and kept on the screen") {
    const int w = ScreenWidth(), h = ScreenHeight();
    SUBCASE("no owner: the centre of the screen") {
        CHECK(CentredOn(PlacedOver(nullptr), RECT{0, 0, w, h}, true, true));
    }
    SUBCASE("an owner in the middle: its centre") {
        OwnerWindow owner(w / 2 - 250, h / 2 - 170, 500, 340);
        CHECK(CentredOn(PlacedOver(owner.get()), owner.rect(), true, true));
    }
    SUBCASE("an owner at the far right: the right edge on the screen's") {
        // This owner spans w - 120 to w + 380, so its centre, w + 130, is off the screen and the
        // dialog has to be moved back. Only the vertical centring can still hold.
        OwnerWindow owner(w - 120, 100, 500, 340);
        RECT placed = PlacedOver(owner.get());
        CHECK_MESSAGE(placed.right == w, "have right " << placed.right << ", want " << w);
        CHECK(CentredOn(placed, owner.rect(), false, true));
    }
    SUBCASE("an owner at the bottom: the bottom edge on the screen's") {
        // The same for the other axis: the owner's centre is at h + 110, so only the horizontal
        // centring is compared.
        OwnerWindow owner(100, h - 60, 500, 340);
        RECT placed = PlacedOver(owner.get());
        CHECK_MESSAGE(placed.bottom == h, "have bottom " << placed.bottom << ", want " << h);
        CHECK(CentredOn(placed, owner.rect(), true, false));
    }
    SUBCASE("an owner above and left of the screen: the top-left corner") {
        // The owner's centre is at (-500, -350), so both axes are held at 0.
        OwnerWindow owner(-700, -500, 400, 300);
        RECT placed = PlacedOver(owner.get());
        CHECK_MESSAGE((placed.left == 0 && placed.top == 0),
                      "have " << placed.left << "," << placed.top << ", want 0,0");
    }
}

TEST_CASE("a screenshot of the open dialog") {
    const char* png = std::getenv("BMP_SCREENSHOT");
    if (png == nullptr) {
        MESSAGE("BMP_SCREENSHOT is not set: no screenshot taken");
        return;
    }
    DialogSession s;
    REQUIRE(s.SetDepth(kDepth8RLE) == kVekOk);
    vek::HostRef<HostPropertyList> list;
    UserView view;
    // The screenshot comes first in the script, while the dialog is still open; the Cancel then
    // ends it.
    CHECK(s.Edit({UserAction::Screenshot(png), UserAction::Click(BMP_ID_CANCEL)}, nullptr, list.out(), &view) ==
          kErrCancelled);
    CheckUser(view);
    CHECK(view.checked == std::vector<int>{1001});
}

TEST_CASE("a dialog that cannot be shown is cancelled and writes nothing") {
    DialogSession s;
    REQUIRE(s.SetDepth(kDepth16) == kVekOk);
    // Each subcase runs in its own pass through the test, so one cause of failure is present at a
    // time; the second keeps the null owner.
    HWND owner = nullptr;
    SUBCASE("the owner handle is no window") { owner = reinterpret_cast<HWND>(0x7FFF0000); }
    SUBCASE("BeginResourceUse answers a module without the template") {
        s.env.callback().setResourceModule(GetModuleHandleA(nullptr));
    }
    vek::HostRef<HostPropertyList> list;
    UserView view;
    // The script presses OK, so a dialog that did open would end with kVekOk and not pass for a
    // cancelled one.
    CHECK(s.Edit({UserAction::Click(BMP_ID_OK)}, owner, list.out(), &view) == kErrCancelled);
    CHECK_FALSE(view.found);
    CheckOptions(CurrentOptions(s.writer.get()), kDepth16);
    REQUIRE(list);
    CHECK(IsEmpty(list.get()));
    // A resource use that was begun must be ended on the failure path too.
    CHECK(s.env.callback().openResourceUses() == 0);
}

namespace {

// One dialog on a thread of its own, with a host session of its own.
struct DialogThread {
    DialogThread(testing::TwoDialogs::Side user, std::vector<UserAction> script)
        : side(user), actions(std::move(script)) {}

    testing::TwoDialogs::Side side;
    std::vector<UserAction> actions;
    // `outcome` and `view` are written by the dialog's thread and read by the test once both
    // threads are done.
    testing::TwoDialogs::Outcome outcome;
    UserView view;
    std::atomic<int>* over = nullptr;  // counts one when this dialog's run is over

    // No doctest checks here: this runs on a thread of its own.
    void Run() {
        // The environment outlives the inner block, so that its report is made after the list,
        // writer and instance have been released.
        refhost::Environment env(testing::TheModule());
        {
            refhost::Instance instance(env);
            auto writer = instance.Get<IVekWriter>(kIidVekWriter);
            if (!writer || refhost::SetOutputDepth(env, writer.get(), side.start) != kVekOk) {
                outcome.report = "no writer set to the starting depth";
                // The run counts as over on this early exit too, as the other dialog's script may
                // be waiting for it.
                if (over != nullptr) ++*over;
                return;
            }
            vek::HostRef<HostPropertyList> list;
            testing::DialogUser user(GetCurrentThreadId(), actions);
            outcome.result = writer->ops->EditExportOptions(writer.get(), nullptr, list.out());
            // Counted as soon as the call returns, when this dialog has its result, and before its
            // options are read back. The other dialog's button thus comes between the two, and a
            // choice shared by mistake would show.
            if (over != nullptr) ++*over;
            view = user.Finish();
            outcome.current = CurrentOptions(writer.get());
            outcome.listed = ListedOptions(list.get());
        }
        // Appended, so that the report adds to the outcome and replaces nothing.
        outcome.report += env.Report();
    }
};

}  // namespace

TEST_CASE("two dialogs open at once on two threads keep their choices apart") {
    testing::TheModule();  // loaded once, before the threads
    // Both dialogs are open before either user clicks, both have clicked
    // before either presses a button, and the first dialog is over before
    // the second is cancelled.
    std::atomic<int> bothOpen{0}, bothClicked{0}, firstOver{0};
    // The scripts share the three counters by reference, so these must outlive both threads.
    auto script = [&](const testing::TwoDialogs::Side& side, bool afterTheFirst) {
        std::vector<UserAction> actions{UserAction::Rendezvous(bothOpen, 2), UserAction::Click(side.radio),
                                        UserAction::Rendezvous(bothClicked, 2)};
        // The count of two is made up of the first dialog's run, which adds one through `over`,
        // and this user's own arrival.
        if (afterTheFirst) actions.push_back(UserAction::Rendezvous(firstOver, 2));
        actions.push_back(UserAction::Click(side.button));
        return actions;
    };
    DialogThread first(testing::TwoDialogs::kFirst, script(testing::TwoDialogs::kFirst, false));
    DialogThread second(testing::TwoDialogs::kSecond, script(testing::TwoDialogs::kSecond, true));
    // Only the first dialog gets the counter; the second's own end must not count towards it.
    first.over = &firstOver;
    testing::RunOnThreads({[&] { first.Run(); }, [&] { second.Run(); }});

    CheckUser(first.view);
    CheckUser(second.view);
    // These are the buttons of the two starting depths, 8-bit and 16-bit, seen before either user
    // clicked.
    CHECK(first.view.checked == std::vector<int>{1000});
    CHECK(second.view.checked == std::vector<int>{1002});
    testing::CheckTwoDialogsApart(first.outcome, second.outcome);
}
