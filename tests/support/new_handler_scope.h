// Installs a new handler where the module looks for the process-wide one
// (the shared C++ runtime on Linux, the C runtime DLL on Windows) for the
// life of the scope.
#pragma once

namespace testing {

class ScopedNewHandler {
public:
    explicit ScopedNewHandler(void (*handler)());
#if defined(_WIN32)
    // A C runtime handler that runs `handler`, then gives up: it answers 0,
    // as a handler does that could free nothing.
    struct GivesUp {};
    ScopedNewHandler(void (*handler)(), GivesUp);
#endif
    ~ScopedNewHandler();
    ScopedNewHandler(const ScopedNewHandler&) = delete;
    ScopedNewHandler& operator=(const ScopedNewHandler&) = delete;

    // Whether a handler that throws can reach the module: on Windows the
    // module's runtime is its own, and an exception cannot cross into it.
    static bool ThrowsReachModule();

private:
    void* previous_;
};

}  // namespace testing
