// Command targets: objects that carry commands (by numeric id), their update
// handlers (enable, check) and window messages in a table of their own class.
// Each class keeps its table in its own source file:
//
//   TZ_BEGIN_MESSAGE_MAP(CMyFrame, CMDIFrameWnd)
//       TZ_ON_COMMAND(33049, OnSaveFramePosition)
//       TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
//       TZ_ON_MESSAGE(0x8002, OnFitChildFrame)
//   TZ_END_MESSAGE_MAP()
//
// A lookup walks the class's table, then its base class's, and so on.
#pragma once

#include <cstdint>

#include "tz/platform/MessageTarget.h"
#include "tz/platform/Object.h"

// Run-time classes of framework classes that are not created by name.
#define TZ_DECLARE_DYNAMIC(Class)                   \
public:                                             \
    static const CRuntimeClass class##Class;        \
    const CRuntimeClass* GetRuntimeClass() const override;

#define TZ_IMPLEMENT_DYNAMIC(Class, Base)                                                              \
    const CRuntimeClass Class::class##Class = {#Class, kTzSchemaNone, nullptr, TZ_RUNTIME_CLASS(Base)}; \
    const CRuntimeClass* Class::GetRuntimeClass() const { return &class##Class; }

class CCmdTarget;

// The state an update handler gives a command: enabled and its check mark.
class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_nID(id) {}
    void Enable(bool on = true) { m_bEnabled = on; m_bEnableChanged = true; }
    void SetCheck(int check = 1) { m_nCheck = check; }

    unsigned m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;  // an update handler decided
    int m_nCheck = -1;              // -1: no handler touched the check mark
};

struct TzMessageEntry {
    enum Kind { Command, Update, Message };
    Kind kind;
    unsigned id;  // command id or window message number
    void (*command)(CCmdTarget*);
    void (*update)(CCmdTarget*, CCmdUI*);
    intptr_t (*message)(CCmdTarget*, TzWParam, TzLParam);
};

struct TzMessageMap {
    const TzMessageMap* base;
    const TzMessageEntry* entries;  // ends with an entry of id 0 and no handler
};

// What a command lookup does with the handler it finds.
enum class TzCmdCall {
    Run,     // carry out the command
    Update,  // ask the update handler (the CCmdUI receives the state)
    Probe,   // only tell whether a command handler exists
};

class CCmdTarget : public CObject {
    TZ_DECLARE_DYNAMIC(CCmdTarget)

public:
    // Routes the command through this target (and those it hands commands
    // on to); true when a handler of the asked kind took it.
    virtual bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui);

    // The state of a command as its menu item or button shows it: the update
    // handler's answer, else enabled exactly when a command handler exists.
    CCmdUI QueryCommand(unsigned id);
    // Asks the update handlers first; a disabled command does not run.
    // True when it ran.
    bool RunCommand(unsigned id);

    // Window messages of the table; true when handled, with its result.
    bool DispatchMessage(unsigned message, TzWParam wParam, TzLParam lParam, intptr_t* result = nullptr);

    static const TzMessageMap* GetThisMessageMap();

protected:
    virtual const TzMessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    // This target's own table only, without routing.
    bool OnOwnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui);

private:
    const TzMessageEntry* Find(TzMessageEntry::Kind kind, unsigned id) const;
};

namespace tz::gui {
template <class T, void (T::*F)()>
void CommandThunk(CCmdTarget* t) {
    (static_cast<T*>(t)->*F)();
}
template <class T, void (T::*F)(CCmdUI*)>
void UpdateThunk(CCmdTarget* t, CCmdUI* ui) {
    (static_cast<T*>(t)->*F)(ui);
}
template <class T, intptr_t (T::*F)(TzWParam, TzLParam)>
intptr_t MessageThunk(CCmdTarget* t, TzWParam w, TzLParam l) {
    return (static_cast<T*>(t)->*F)(w, l);
}
}  // namespace tz::gui

#define TZ_DECLARE_MESSAGE_MAP()                                   \
public:                                                            \
    static const TzMessageMap* GetThisMessageMap();                \
                                                                   \
protected:                                                         \
    const TzMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

#define TZ_BEGIN_MESSAGE_MAP(Class, Base)              \
    const TzMessageMap* Class::GetThisMessageMap() {   \
        using ThisClass = Class;                       \
        using TheBase = Base;                          \
        static const TzMessageEntry entries[] = {

#define TZ_ON_COMMAND(id, fn) \
    {TzMessageEntry::Command, (id), &tz::gui::CommandThunk<ThisClass, &ThisClass::fn>, nullptr, nullptr},
#define TZ_ON_UPDATE_COMMAND_UI(id, fn) \
    {TzMessageEntry::Update, (id), nullptr, &tz::gui::UpdateThunk<ThisClass, &ThisClass::fn>, nullptr},
#define TZ_ON_MESSAGE(msg, fn) \
    {TzMessageEntry::Message, (msg), nullptr, nullptr, &tz::gui::MessageThunk<ThisClass, &ThisClass::fn>},

#define TZ_END_MESSAGE_MAP()                                                    \
    {TzMessageEntry::Command, 0, nullptr, nullptr, nullptr}};                   \
        static const TzMessageMap map{TheBase::GetThisMessageMap(), entries};   \
        return &map;                                                            \
    }

