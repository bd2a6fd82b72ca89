#include "tests/support/dialog_user_win32.h"

#include "resources/options_dialog_ids.h"

namespace testing {
namespace {

constexpr DWORD kPatienceMs = 10000;

struct Search {
    HWND found = nullptr;
};

BOOL CALLBACK FindOptionsDialog(HWND window, LPARAM context) {
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string(caption) != "BMP Options" || !IsWindowVisible(window)) return TRUE;
    reinterpret_cast<Search*>(context)->found = window;
    return FALSE;
}

HWND WaitForDialog(DWORD thread, const std::atomic<bool>& over) {
    for (DWORD waited = 0; waited < kPatienceMs && !over.load(); waited += 20) {
        Search search;
        EnumThreadWindows(thread, &FindOptionsDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(20);
    }
    return nullptr;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool TakeScreenshot(const std::string& png) {
    // Wine starts host programs from a Unix path but cannot wait for them, so
    // the picture is written aside and moved into place when complete.
    const std::string partial = png + ".part.png";
    std::string command =
        "/bin/sh -c \"/usr/bin/import-im6.q16 -window root '" + partial + "' && mv '" + partial + "' '" + png + "'\"";
    DeleteFileA(png.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (DWORD waited = 0; waited < kPatienceMs; waited += 50) {
        if (FileExists(png)) return true;
        Sleep(50);
    }
    return false;
}

DialogUser::DialogUser(DWORD dialogThread, std::vector<UserAction> actions)
    : dialogThread_(dialogThread), actions_(std::move(actions)) {
    thread_ = CreateThread(nullptr, 0, &DialogUser::Main, this, 0, nullptr);
    if (thread_ == nullptr) view_.problems.push_back("the user's thread did not start");
}

DialogUser::~DialogUser() { Finish(); }

const UserView& DialogUser::Finish() {
    over_ = true;
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return view_;
}

DWORD WINAPI DialogUser::Main(LPVOID self) {
    static_cast<DialogUser*>(self)->Play();
    return 0;
}

void DialogUser::Play() {
    HWND dialog = WaitForDialog(dialogThread_, over_);
    if (dialog == nullptr) return;
    view_.found = true;
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    view_.caption = caption;
    GetWindowRect(dialog, &view_.rect);
    for (int id = BMP_ID_DEPTH_FIRST; id <= BMP_ID_DEPTH_LAST; ++id) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) view_.checked.push_back(id);
    }

    for (const UserAction& action : actions_) {
        switch (action.kind) {
            case UserAction::Kind::Click:
                // A real click through the button: an auto radio button checks
                // itself, and every button tells the dialog.
                SendMessageA(GetDlgItem(dialog, action.id), BM_CLICK, 0, 0);
                break;
            case UserAction::Kind::Escape:
                // Keys go to the control with the focus; the dialog manager
                // turns Escape into the Cancel command.
                PostMessageA(GetDlgItem(dialog, BMP_ID_OK), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                break;
            case UserAction::Kind::CloseBox:
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case UserAction::Kind::Screenshot:
                RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                Sleep(300);  // let the X server draw what wine sent it
                if (!TakeScreenshot(action.path)) view_.problems.push_back("no screenshot at " + action.path);
                break;
            case UserAction::Kind::Rendezvous: {
                ++*action.meeting;
                DWORD waited = 0;
                while (action.meeting->load() < action.parties && waited < kPatienceMs) {
                    Sleep(10);
                    waited += 10;
                }
                if (action.meeting->load() < action.parties) view_.problems.push_back("the other party never came");
                break;
            }
        }
    }

    // The script should have closed the dialog; if it is still there, cancel
    // it so that the test goes on and reports it.
    for (DWORD waited = 0; IsWindow(dialog) && waited < kPatienceMs; waited += 20) Sleep(20);
    if (IsWindow(dialog)) {
        view_.closedByUser = false;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

}  // namespace testing
