// What the tests of the test plug-in share: an application whose plug-in
// calls go through the real loader and whose tasks register with the real
// task manager, a user whose administrator right the test sets, and a
// network manager that reports a node server thread of the test's choice.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

#include "TzNullNet.h"
#include "TzQtTestApp.h"
#include "TzKbTestApp.h"
#include "TzTaskServices.h"
#include "tz/core/TzUser.h"
#include "tz/gui/QtUiLoop.h"

class TzAdminUser : public CTzUser {
public:
    int IsSystemAdmin() const override { return m_admin; }
    int m_admin = 1;
};

class TzServerNet : public CTzNullNet {
public:
    CTzThread* GetRSOServer() override { return m_server; }
    void GetComputerName(std::string& name) override { name = "testhost"; }
    uint32_t GetNetOpt(bool) override { return m_netOpt; }
    bool SetNetOpt(uint32_t clear, uint32_t set) override {
        m_netOpt = (m_netOpt & ~clear) | set;
        return true;
    }
    CTzThread* m_server = nullptr;
    uint32_t m_netOpt = 0;
};

class TzHarnessApp : public TzTaskServices<CTzKbUserApp> {
public:
    TzHarnessApp() { m_user = &m_admin; }
    ~TzHarnessApp() override { StopTasks(); }
    CTzNet* GetNet() override { return m_net; }

    TzAdminUser m_admin;
    CTzNet* m_net = nullptr;
};

inline QDialog* TzFindDialog(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

inline bool TzPump(const std::function<bool()>& done) { return TzPumpUntil(done, 20000); }
