// A task: every thread the system starts besides the user-interface thread
// is a framework thread of this class (or one derived from it), with a name
// and a level, registered with the task manager while it runs.
//
// Starting one: create it by its run-time class, suspended (TzBeginThread);
// clear its auto-delete flag; fill in the fields; register it with
// CTzApp::AddThread (TRUE for an ordinary task, FALSE for a server); resume
// it. An ordinary task unregisters itself in its ExitInstance through
// CTzApp::RemoveThread.
#pragma once

#include <string>

#include "tz/platform/Thread.h"

// The level of a server thread; every other level marks an ordinary task.
inline constexpr int TZ_TASK_SERVER_LEVEL = 2;

class CTzTask : public CTzThread {
    TZ_DECLARE_DYNCREATE(CTzTask)

public:
    std::string m_strName;  // shown in the task list and in log lines
    int m_nSrvLevel = 0;
};
