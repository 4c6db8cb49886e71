// The component manager: single owner of the program's named components
// (table manager, scheduled events, pending actions, pointer list, progress
// dialog, access control, task manager, word lists, voice), each created when
// first asked for and deleted together when the manager is destroyed at the
// very end of the run; and holder of the plug-in loader.
//
// Components are created through their run-time class names (see
// tz/TzComponent.h): a class that does not exist leaves its entry empty, and
// the next request tries again. The getters take no lock; the loader may be
// used from any thread.
#pragma once

#include <string>

#include "tz/core/TzDLM.h"
#include "tz/core/TzComponent.h"

class CTzAList;
class CTzBSelf;
class CTzEvent;
class CTzNet;
class CTzParm;
class CTzPList;
class CTzPrgDlg;
class CTzProj;
class CTzRACF;
class CTzSDoc;
class CTzTaskMgr;
class CTzUser;
class CTzVoice;
class CTzWords;
class CWinApp;

class CTzCList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzCList)

public:
    CTzCList();
    // Deletes the components in a fixed order (network manager first, word
    // lists last), then frees every loaded plug-in.
    ~CTzCList() override;
    CTzCList(const CTzCList&) = delete;
    CTzCList& operator=(const CTzCList&) = delete;

    // The operations below keep their order: plug-ins call them through the
    // table of virtual operations. Each returns its object, created on first
    // use, or null when it cannot be created.
    // A new topic document on every call; the caller owns it.
    virtual CTzSDoc* CreateSDoc();
    virtual CTzBSelf* GetBMgr();
    // Parameters, user, project and network manager of the manager's own (not
    // the application's).
    virtual CTzParm* GetParm();
    // Logged on at creation; a failed logon shows and logs
    // "KME144 Error setting up user [contact HLS support]" and gives null.
    virtual CTzUser* GetUser();
    virtual CObject* GetSpare1();  // always null
    // Its construction loads the event table and starts the event timer.
    virtual CTzEvent* GetEvent();
    virtual CObject* GetSpare2();  // always null
    virtual CObject* GetSpare3();  // always null
    virtual CTzPList* GetPList();
    virtual CTzProj* GetProj();
    virtual CTzAList* GetAList();
    // Started (its servers) at creation.
    virtual CTzNet* GetNet();
    virtual CTzPrgDlg* GetPrgDlg();
    virtual CTzRACF* GetRacf();
    // The general word list on "GenWords.WL1".
    virtual CTzWords* GetWords();
    virtual CTzVoice* GetVoice();
    // The auxiliary word list on "Files"/"AUXWordsFile" (default "AuxWords.WL1").
    virtual CTzWords* GetAuxWords();

    CTzTaskMgr* GetTaskMgr();
    // The component of that name (compared without regard to case): "TzAList",
    // "TzPList", "TzPrgDlg", "TzRacf", "TzEvent", "TzTMgr", "TzBMgr",
    // "TzWords", "TzVoice", "TzAuxWords", or "CM" for the manager itself;
    // null for any other name.
    CObject* GetComponent(const std::string& name);
    // Makes sure the scheduled events exist.
    void StartEvents();

    // The plug-in loader (see tz/TzDLM.h).
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg);
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2);
    CTzDLMList& GetModules() { return m_modules; }

private:
    template <class T>
    T* Get(TzComponent<T>& slot, const char* className);

    CWinApp* m_pApp;
    std::string m_strName;
    // Declared before the components so that it is destroyed after them:
    // plug-ins stay loaded until every component is gone.
    CTzDLMList m_modules;

    TzComponent<CTzNet> m_net;
    TzComponent<CTzAList> m_aList;
    TzComponent<CTzProj> m_proj;
    TzComponent<CTzPList> m_pList;
    TzComponent<CTzUser> m_user;
    TzComponent<CTzParm> m_parm;
    TzComponent<CTzPrgDlg> m_prgDlg;
    TzComponent<CTzRACF> m_racf;
    TzComponent<CTzEvent> m_event;
    TzComponent<CTzTaskMgr> m_taskMgr;
    TzComponent<CTzBSelf> m_bMgr;
    TzComponent<CTzWords> m_words;
    TzComponent<CTzVoice> m_voice;
    TzComponent<CTzWords> m_auxWords;
};
