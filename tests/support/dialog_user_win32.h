// A user at the real "BMP Options" dialog: a second Win32 thread that waits
// for the dialog of a given thread to be on the screen, notes what it shows,
// then clicks, presses keys and takes a screenshot as scripted. It only
// records what it sees; the test checks that on its own thread afterwards.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace testing {

struct UserAction {
    enum class Kind { Click, Escape, CloseBox, Screenshot, Rendezvous } kind;
    int id = 0;                           // Click: the control clicked
    std::string path;                     // Screenshot: the PNG written
    std::atomic<int>* meeting = nullptr;  // Rendezvous: every party adds one, then waits for `parties`
    int parties = 0;

    static UserAction Click(int control) { return {Kind::Click, control, {}, nullptr, 0}; }
    static UserAction Escape() { return {Kind::Escape, 0, {}, nullptr, 0}; }
    static UserAction CloseBox() { return {Kind::CloseBox, 0, {}, nullptr, 0}; }
    static UserAction Screenshot(std::string png) { return {Kind::Screenshot, 0, std::move(png), nullptr, 0}; }
    static UserAction Rendezvous(std::atomic<int>& meeting, int parties) {
        return {Kind::Rendezvous, 0, {}, &meeting, parties};
    }
};

// What the user saw once the dialog was up.
struct UserView {
    bool found = false;
    std::string caption;
    RECT rect{0, 0, 0, 0};
    std::vector<int> checked;  // radio buttons 1000-1004 that were checked
    std::vector<std::string> problems;
    bool closedByUser = true;  // false when the user had to give up and cancel
};

class DialogUser {
public:
    // Starts at once; the dialog is looked for among the windows of `dialogThread`.
    DialogUser(DWORD dialogThread, std::vector<UserAction> actions);
    ~DialogUser();
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    // Waits for the user to finish, then answers what it saw. A user still
    // looking for the dialog stops: the dialog's run is over.
    const UserView& Finish();

private:
    static DWORD WINAPI Main(LPVOID self);
    void Play();

    DWORD dialogThread_;
    std::vector<UserAction> actions_;
    UserView view_;
    std::atomic<bool> over_{false};
    HANDLE thread_ = nullptr;
};

// Takes a screenshot of the whole virtual screen into `png` with the host
// system's ImageMagick, when the program runs under wine; false if none came.
bool TakeScreenshot(const std::string& png);

}  // namespace testing
