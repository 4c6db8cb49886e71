// Test support for analysis tasks: an application object whose task
// services go to a real task manager and whose plug-in calls go to a real
// loader, and a headless window factory installed for the test's lifetime.
#pragma once

#include <string>
#include <vector>

#include "TzTaskServices.h"
#include "TzTaskWindow.h"
#include "TzTestApp.h"

class CTzTaskTestApp : public TzTaskServices<CTzTestApp> {
public:
    // The log lines with one of the prefixes, in order.
    std::vector<std::string> LinesWith(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& t : Texts())
            for (const std::string& p : prefixes)
                if (t.compare(0, p.size(), p) == 0) {
                    out.push_back(t);
                    break;
                }
        return out;
    }
};

// Installs a headless window factory for its lifetime.
class TzHeadlessTaskWindowsGuard : public TzHeadlessTaskWindows {
public:
    TzHeadlessTaskWindowsGuard() { m_previous = TzSetTaskWindowFactory(this); }
    ~TzHeadlessTaskWindowsGuard() override { TzSetTaskWindowFactory(m_previous); }

private:
    TzTaskWindowFactory* m_previous = nullptr;
};
