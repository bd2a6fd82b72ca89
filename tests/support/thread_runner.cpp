/*
 * Runs each task on a thread and returns only when all have finished, using Win32 threads on
 * Windows and std::thread elsewhere.
 */
#include "tests/support/thread_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

namespace testing {

#if defined(_WIN32)

namespace {
DWORD WINAPI RunTask(LPVOID task) {
    (*static_cast<const std::function<void()>*>(task))();
    return 0;
}
}  // namespace

void YieldThread() { Sleep(0); }

void RunOnThreads(const std::vector<std::function<void()>>& tasks) {
    std::vector<HANDLE> threads;
    for (const auto& task : tasks) {
        // The thread gets a pointer to the caller's task, not a copy. That holds because the loop
        // below waits for every thread before the vector can go away.
        HANDLE thread = CreateThread(nullptr, 0, &RunTask, const_cast<std::function<void()>*>(&task), 0, nullptr);
        if (thread == nullptr) {
            task();  // no thread to be had: run it here rather than not at all
            continue;
        }
        threads.push_back(thread);
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

#else

void YieldThread() { std::this_thread::yield(); }

void RunOnThreads(const std::vector<std::function<void()>>& tasks) {
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    // Each thread works on its own copy of the task, so results must go through captured
    // references or pointers.
    for (const auto& task : tasks) threads.emplace_back(task);
    for (std::thread& thread : threads) thread.join();
}

#endif

}  // namespace testing
