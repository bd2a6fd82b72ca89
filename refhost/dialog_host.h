// The host's dialog service with a scripted user: each RunDialog lays out a
// dialog with the controls of the options template, lets the module open it,
// then plays that run's script (radio clicks, button presses, things done
// while the dialog is open) until the module ends the dialog. Every run is
// recorded for the test to look at.
#pragma once

#include "host/host_dialog.h"
#include "refhost/host_object.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace refhost {

class DialogHost : public HostObjectBase {
public:
    struct Step {
        enum class Kind { Click, Press, During } kind;
        int32_t id = 0;
        std::function<void()> action;
    };
    using Script = std::vector<Step>;
    // The user clicks an auto radio button: it becomes the one checked in
    // 1000-1004, and the dialog hears a command from it.
    static Step Click(int32_t radio) { return {Step::Kind::Click, radio, nullptr}; }
    // The user presses a push button (OK 1, Cancel 2; Escape and the close
    // box come as 2 too): the dialog hears a command from it.
    static Step Press(int32_t button) { return {Step::Kind::Press, button, nullptr}; }
    // Something done while the dialog is open, such as opening another.
    static Step During(std::function<void()> action) { return {Step::Kind::During, 0, std::move(action)}; }

    struct Run {
        void* resourceModule = nullptr;
        int32_t templateId = 0;
        void* owner = nullptr;
        // The radio buttons checked when the module had opened the dialog.
        std::vector<int32_t> checkedAtOpen;
        // Where the module placed the dialog.
        VekRect placed{0, 0, 0, 0};
        // Commands the module left unhandled.
        std::vector<int32_t> unhandled;
        int32_t result = 0;
    };

    explicit DialogHost(Environment& env);
    HostDialogService* get() { return &facet_.iface; }
    static DialogHost* From(HostDialogService* s) { return ImplOf<DialogHost>(s); }

    // The script of the next RunDialog; runs take scripts in order.
    void Expect(Script script) { scripts_.push_back({false, 0, std::move(script)}); }
    // The next RunDialog shows nothing and answers `answer` (-1: the dialog
    // cannot be shown) without calling the events.
    void ExpectNotShown(int32_t answer = -1) { scripts_.push_back({true, answer, {}}); }
    void SetScreen(int32_t width, int32_t height) { screen_ = {width, height}; }
    // The size of every dialog laid out from now on.
    void SetDialogSize(int32_t width, int32_t height) { dialogSize_ = {width, height}; }
    // A window the host knows, for use as an owner.
    void AddWindow(void* window, VekRect rect) { windows_[window] = rect; }

    const std::vector<Run>& runs() const { return runs_; }
    bool scriptsLeft() const { return !scripts_.empty(); }

    int32_t RunDialog(void* resourceModule, int32_t templateId, void* ownerWindow, VekDialogEvents* events);
    VekResult CheckRadioButton(void* dialog, int32_t first, int32_t last, int32_t id);
    int32_t IsButtonChecked(void* dialog, int32_t id);
    VekResult EndDialog(void* dialog, int32_t result);
    void* GetOwner(void* dialog);
    VekResult GetWindowRect(void* window, VekRect* rect);
    VekResult GetScreenSize(void* dialog, int32_t* width, int32_t* height);
    VekResult MoveWindow(void* dialog, int32_t x, int32_t y);

private:
    struct Pending {
        bool notShown;
        int32_t answer;
        Script script;
    };
    struct OpenDialog {
        void* owner = nullptr;
        VekRect rect{0, 0, 0, 0};
        std::map<int32_t, bool> checked;
        bool ended = false;
        int32_t result = 0;
    };
    struct Size {
        int32_t width;
        int32_t height;
    };
    // The open dialog a token names, or null (and a misuse recorded).
    OpenDialog* Find(void* dialog, const char* operation);
    std::vector<int32_t> Checked(const OpenDialog& dialog) const;

    Facet<HostDialogService> facet_;
    std::deque<Pending> scripts_;
    std::vector<OpenDialog*> open_;  // innermost last: a dialog may open inside another's run
    std::vector<Run> runs_;
    std::map<void*, VekRect> windows_;
    Size screen_{1024, 768};
    Size dialogSize_{236, 142};
};

}  // namespace refhost
