// The counting test plug-in TzBDLL94 and its tests share this request: a
// worker that counts units, with hooks to block in a unit and to ask.
#pragma once

#include <atomic>
#include <functional>
#include <string>

inline constexpr const char* kTzCountDll = "TzBDLL94";

struct TzCountRequest {
    int units = 3;           // -1: until stopped
    bool dialog = true;      // a task with its dialog, else a bare worker
    bool ask = false;        // asks "TCA100 Count on?" (OK/Cancel) before the first unit
    std::function<void(int unit)> onUnit;  // on the worker, in each unit (may block)

    // Filled by the worker.
    std::atomic<int> counted{0};
    std::atomic<int> answer{0};
    std::atomic<int> result{1};  // 1 until the worker has returned
    std::atomic<int> began{0};   // the worker began its work
};

// Exports of TzBDLL94:
//   StartCount(TzCountRequest*) -> 1 started; -1 refused (busy or no thread)
//   CountBlock(TzWorkerBlock**) -> 1, the block's address written
//   Attached(0)                 -> how often the attach export ran (this load)
//   WaitTasks(0)                -> 1 once no task object lives (-1 after a minute)
//   StartCountLater(TzCountRequest*) -> as StartCount with a dialog; the
//                                 worker waits for TASK_CMD_START
//   PostCommand((void*)command) -> 1, the task command posted to every live task
// Its attach fails (0) while the environment variable TZ_COUNT_ATTACH_FAIL
// is set.
