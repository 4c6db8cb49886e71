// The component manager and the application object's own objects, with small
// stand-in components registered under the components' run-time class names.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzMainApp.h"

namespace {

// What the stand-ins saw, in order: "new X", "set-up X arg", "stop X", "delete X".
std::vector<std::string> g_events;
bool g_logonOk = true;
bool g_pluginLoadedAtDelete = false;

bool PluginLoaded() {
    void* h = dlopen((TzGetPluginDir() + "/TzBDLL99.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

class Probe : public CObject {
public:
    explicit Probe(const char* name) : m_name(name) { g_events.push_back(std::string("new ") + name); }
    ~Probe() override {
        g_events.push_back("delete " + m_name);
        g_pluginLoadedAtDelete = PluginLoaded();
    }
    std::string m_name;
};

template <const char* Name>
class ProbeOf : public Probe {
public:
    ProbeOf() : Probe(Name) {}
    static CObject* Create() { return new ProbeOf; }
};

void* CastProbe(CObject* obj) { return dynamic_cast<Probe*>(obj); }
bool SetUpProbe(CObject* obj, const std::string& arg) {
    auto* p = dynamic_cast<Probe*>(obj);
    g_events.push_back("set-up " + p->m_name + (arg.empty() ? "" : " " + arg));
    return p->m_name != "CTzUser" || g_logonOk;
}
void TearDownProbe(CObject* obj) { g_events.push_back("stop " + dynamic_cast<Probe*>(obj)->m_name); }

// One stand-in class per component class name.
template <const char* Name>
struct Stand {
    static inline const CRuntimeClass cls = {Name, kTzSchemaNone, &ProbeOf<Name>::Create, &CObject::classCObject};
    static inline TzComponentKind kind = {Name, &CastProbe, nullptr, nullptr};
    // The real class and kind this stand-in hides, put back after the suite.
    static inline const CRuntimeClass* realCls = nullptr;
    static inline const TzComponentKind* realKind = nullptr;
    static void Register(bool setUp = false, bool tearDown = false) {
        kind.setUp = setUp ? &SetUpProbe : nullptr;
        kind.tearDown = tearDown ? &TearDownProbe : nullptr;
        realCls = CRuntimeClass::FromName(Name);
        realKind = TzFindComponentKind(Name);
        CRuntimeClass::Register(&cls);
        TzRegisterComponentKind(&kind);
    }
    static void Restore() {
        if (realCls) CRuntimeClass::Register(realCls);
        if (realKind) TzRegisterComponentKind(realKind);
    }
};

constexpr char kBSelf[] = "CTzBSelf", kEvent[] = "CTzEvent", kAList[] = "CTzAList", kPList[] = "CTzPList",
               kPrgDlg[] = "CTzPrgDlg", kRacf[] = "CTzRACF", kWords[] = "CTzWords", kVoice[] = "CTzVoice",
               kTaskMgr[] = "CTzTaskMgr", kParm[] = "CTzParm", kUser[] = "CTzUser", kProj[] = "CTzProj",
               kNet[] = "CTzNet", kSDoc[] = "CTzSDoc";

class Components : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Stand<kBSelf>::Register();
        Stand<kEvent>::Register();
        Stand<kAList>::Register();
        Stand<kPList>::Register();
        Stand<kPrgDlg>::Register();
        Stand<kRacf>::Register();
        Stand<kWords>::Register(true);
        Stand<kVoice>::Register();
        Stand<kTaskMgr>::Register();
        Stand<kParm>::Register();
        Stand<kUser>::Register(true);
        Stand<kProj>::Register();
        Stand<kNet>::Register(true, true);
        Stand<kSDoc>::Register();
    }
    static void TearDownTestSuite() {
        Stand<kBSelf>::Restore();
        Stand<kEvent>::Restore();
        Stand<kAList>::Restore();
        Stand<kPList>::Restore();
        Stand<kPrgDlg>::Restore();
        Stand<kRacf>::Restore();
        Stand<kWords>::Restore();
        Stand<kVoice>::Restore();
        Stand<kTaskMgr>::Restore();
        Stand<kParm>::Restore();
        Stand<kUser>::Restore();
        Stand<kProj>::Restore();
        Stand<kNet>::Restore();
        Stand<kSDoc>::Restore();
    }
    void SetUp() override {
        g_events.clear();
        g_logonOk = true;
    }
};

template <class T>
const void* P(T* p) {
    return static_cast<const void*>(p);
}

}  // namespace

TEST_F(Components, CreatedOnceOnFirstRequestAndFoundByNameWithoutCase) {
    CTzTestApp app;
    CTzCList cm;
    CObject* bMgr = cm.GetComponent("tzbmgr");
    ASSERT_NE(nullptr, bMgr);
    EXPECT_EQ(P(cm.GetBMgr()), P(dynamic_cast<Probe*>(bMgr)));
    EXPECT_EQ(bMgr, cm.GetComponent("TZBMGR"));
    cm.StartEvents();
    EXPECT_EQ(cm.GetComponent("TzEvent"), cm.GetComponent("tzevent"));
    EXPECT_EQ(&cm, cm.GetComponent("cm"));
    // Not reachable by name.
    for (const char* name : {"TzParm", "TzUser", "TzNet", "TzProj", "", "TzBMgrX"})
        EXPECT_EQ(nullptr, cm.GetComponent(name)) << name;
    EXPECT_EQ(nullptr, cm.GetSpare1());
    EXPECT_EQ((std::vector<std::string>{"new CTzBSelf", "new CTzEvent"}), g_events);

    // A new topic document on every call, owned by the caller.
    CTzSDoc* a = cm.CreateSDoc();
    CTzSDoc* b = cm.CreateSDoc();
    ASSERT_NE(nullptr, a);
    EXPECT_NE(P(a), P(b));
    delete static_cast<Probe*>(static_cast<void*>(a));
    delete static_cast<Probe*>(static_cast<void*>(b));
}

TEST_F(Components, WordListsAreSetUpOnTheirFiles) {
    CTzTestApp app;
    {
        CTzCList cm;
        cm.GetWords();
        cm.GetAuxWords();
    }
    app.WriteProfileString("Files", "AUXWordsFile", "Mine.WL1");
    {
        CTzCList cm;
        cm.GetComponent("TzAuxWords");
    }
    const std::vector<std::string> expected = {
        "new CTzWords",    "set-up CTzWords GenWords.WL1", "new CTzWords",    "set-up CTzWords AuxWords.WL1",
        "delete CTzWords", "delete CTzWords",              "new CTzWords",    "set-up CTzWords Mine.WL1",
        "delete CTzWords"};
    EXPECT_EQ(expected, g_events);
}

TEST_F(Components, FailedLogonDeletesTheUserAndTheNextRequestTriesAgain) {
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    CTzCList cm;
    g_logonOk = false;
    EXPECT_EQ(nullptr, cm.GetUser());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("KME144 Error setting up user [contact HLS support]", boxes.Boxes()[0].text);
    EXPECT_EQ(MB_ICONSTOP, boxes.Boxes()[0].style);
    EXPECT_TRUE(app.Logged("KME144 Error setting up user [contact HLS support]"));
    g_logonOk = true;
    CTzUser* user = cm.GetUser();
    EXPECT_NE(nullptr, user);
    EXPECT_EQ(user, cm.GetUser());
    EXPECT_EQ((std::vector<std::string>{"new CTzUser", "set-up CTzUser", "delete CTzUser", "new CTzUser",
                                        "set-up CTzUser"}),
              g_events);
}

TEST_F(Components, DeletedInTheFixedOrderThenThePluginsAreFreed) {
    CTzTestApp app;
    {
        CTzCList cm;
        // Created in an order of their own.
        cm.GetAuxWords();
        cm.GetVoice();
        cm.GetWords();
        cm.GetBMgr();
        cm.GetTaskMgr();
        cm.GetEvent();
        cm.GetRacf();
        cm.GetPrgDlg();
        cm.GetParm();
        cm.GetUser();
        cm.GetPList();
        cm.GetProj();
        cm.GetAList();
        cm.GetNet();
        int in = 1, out = 0;
        EXPECT_EQ(1, cm.CallDll2("TzBDLL99", "Export2", &in, &out));
        g_events.clear();
    }
    const std::vector<std::string> expected = {
        "stop CTzNet",      "delete CTzNet",   "delete CTzAList",   "delete CTzProj",  "delete CTzPList",
        "delete CTzUser",   "delete CTzParm",  "delete CTzPrgDlg",  "delete CTzRACF",  "delete CTzEvent",
        "delete CTzTaskMgr", "delete CTzBSelf", "delete CTzWords",  "delete CTzVoice", "delete CTzWords"};
    EXPECT_EQ(expected, g_events);
    // The last component went while the plug-in was still loaded; it is gone now.
    EXPECT_TRUE(g_pluginLoadedAtDelete);
    EXPECT_FALSE(PluginLoaded());
}

TEST_F(Components, ApplicationCreatesItsOwnObjectsAsItsSwitchesAllow) {
    TzScriptedAnswerer boxes;
    {
        CTzMainApp app;
        app.SetOpt(TZOPT_NET | TZOPT_PROJECT, 0);
        EXPECT_EQ(nullptr, app.GetNet());
        EXPECT_EQ(nullptr, app.GetProj());
        EXPECT_EQ(nullptr, app.GetVoice());  // no component manager yet
        app.SetOpt(0, TZOPT_NET | TZOPT_PROJECT);
        CTzNet* net = app.GetNet();
        EXPECT_NE(nullptr, net);
        EXPECT_EQ(net, app.GetNet());
        EXPECT_NE(nullptr, app.GetProj());
        EXPECT_NE(nullptr, app.GetParm());
        EXPECT_NE(nullptr, app.GetPrgDlg());
        g_logonOk = false;
        EXPECT_EQ(nullptr, app.GetUser());
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ("TZE144 Error setting up user [contact HLS support]", boxes.Texts()[0]);
        g_logonOk = true;
        EXPECT_NE(nullptr, app.GetUser());
        EXPECT_NE(nullptr, app.GetComponent("TzVoice"));
        EXPECT_EQ(P(app.GetVoice()), P(dynamic_cast<Probe*>(app.GetComponent("TzVoice"))));
        for (const auto& e : g_events) EXPECT_NE("set-up CTzNet", e);
        g_events.clear();
    }
    // The application's network manager is created but not started; at the
    // end it is stopped and deleted first, the component manager last.
    const std::vector<std::string> expected = {"stop CTzNet",    "delete CTzNet",  "delete CTzPrgDlg", "delete CTzProj",
                                               "delete CTzUser", "delete CTzParm", "delete CTzVoice"};
    EXPECT_EQ(expected, g_events);
}

namespace {
std::atomic<int> g_racersAlive{0};
class RaceProbe : public CObject {
public:
    RaceProbe() { ++g_racersAlive; }
    ~RaceProbe() override { --g_racersAlive; }
    static CObject* Create() { return new RaceProbe; }
};
void* CastRaceProbe(CObject* obj) { return dynamic_cast<RaceProbe*>(obj); }
const CRuntimeClass kRaceProbeClass = {"CTzRaceProbe", kTzSchemaNone, &RaceProbe::Create, &CObject::classCObject};
const TzComponentKind kRaceProbeKind = {"CTzRaceProbe", &CastRaceProbe, nullptr, nullptr};
}  // namespace

// Worker threads create lazily made components (a user's focus list from a
// topic search, say): when several race, one object stays and none leaks.
TEST(ComponentSlot, ThreadsRacingToCreateKeepOneObject) {
    CRuntimeClass::Register(&kRaceProbeClass);
    TzRegisterComponentKind(&kRaceProbeKind);
    for (int round = 0; round < 50; ++round) {
        TzComponent<RaceProbe> slot;
        std::atomic<bool> go{false};
        std::vector<RaceProbe*> seen(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                slot.Create("CTzRaceProbe");
                seen[i] = slot.Get();
            });
        go = true;
        for (auto& t : threads) t.join();
        EXPECT_EQ(1, g_racersAlive.load());
        for (RaceProbe* p : seen) EXPECT_EQ(slot.Get(), p);
        slot.Delete();
        EXPECT_EQ(0, g_racersAlive.load());
    }
}
