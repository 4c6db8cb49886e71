#include "TzViewerDialogs.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <string>
#include <vector>

#include "TzDialogTask.h"
#include "TzNodeRefs.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzWords.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/textview/TzSView.h"

namespace {

constexpr int kMaxText = 65535;
constexpr const char* kCrLf = "\r\n";

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
    return buffer;
}

// The topic file and node that a view shows; empty without a view.
struct ViewPlace {
    std::string file;
    std::string node;
};
ViewPlace PlaceOf(const TzViewHandle& handle) {
    ViewPlace place;
    CTzSView* view = handle.Get();
    CTzSDoc* doc = view ? view->GetSDoc() : nullptr;
    if (!doc) return place;
    place.file = doc->GetFileName();
    if (const std::string* node = doc->GetNodeName()) place.node = *node;
    return place;
}

// Switches the document to the place and reads the node's text; false when
// the node cannot be read.
bool ReadNode(CTzSDoc& doc, const ViewPlace& place, std::string& text) {
    if (place.file.empty() || !doc.ChangeFileNode(place.file, place.node)) return false;
    CTzNode* node = doc.GetCNode();
    return node && node->GetNodeText(node->GetNodeName(), text);
}

// Template 284: the text edit and OK; OK runs OnOK.
class TzTextDialog : public TzTaskDialog {
public:
    explicit TzTextDialog(const TzThreadHandle& task) : TzTaskDialog(task) {
        setObjectName(TzDlgName(IDD_TZ_SHOW));
        setWindowTitle(QStringLiteral("Show Node"));
        m_edit = new QPlainTextEdit(this);
        m_edit->setObjectName(TzCtrlName(IDC_SHOW_TEXT));
        m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(TzCtrlName(IDOK));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_edit, 1);
        layout->addLayout(buttons);
        resize(520, 420);
    }

protected:
    virtual void OnOK() {}
    // The text (at most 65535 characters), the caret at its start or end and
    // scrolled to it.
    void ShowText(const std::string& text, bool caretAtEnd) {
        m_edit->setPlainText(TzToQString(text).left(kMaxText));
        m_edit->moveCursor(caretAtEnd ? QTextCursor::End : QTextCursor::Start);
        m_edit->ensureCursorVisible();
    }
    void SetCaption(const std::string& caption) { setWindowTitle(TzToQString(caption)); }

private:
    QPlainTextEdit* m_edit = nullptr;
};

// ---------------------------------------------------------------- show node

class CTzShowDlg : public TzTextDialog {
public:
    CTzShowDlg(const TzThreadHandle& task, ViewPlace place) : TzTextDialog(task), m_place(std::move(place)) {
        if (ReadNode(m_doc, m_place, m_text)) SetCaption(Format("Show Node: %s %s", m_place.file, m_place.node));
        ShowText(m_text, false);
    }

protected:
    // Back to the node and its text as read when the dialog opened.
    void OnOK() override {
        if (!m_place.file.empty()) m_doc.ChangeFileNode(m_place.file, m_place.node);
        ShowText(m_text, false);
    }

private:
    CTzSDoc m_doc;
    ViewPlace m_place;
    std::string m_text;
};

// ---------------------------------------------------------------- node references

// Template 283: the references to the view's node; OK counts again and adds
// the link map, which plans the node's cluster into the relocation list.
class CTzNodeRefDlg : public TzTextDialog {
public:
    CTzNodeRefDlg(const TzThreadHandle& task, ViewPlace place) : TzTextDialog(task), m_place(std::move(place)) {
        setObjectName(TzDlgName(IDD_TZ_NODE_REF));
        SetCaption("Node Reference");
        m_refs.Count(m_place.file, m_place.node);
        ShowText(m_refs.Report(), false);
    }

protected:
    void OnOK() override {
        if (m_refs.Count(m_place.file, m_place.node)) m_refs.Map(m_place.file, m_place.node);
        ShowText(m_refs.Report(), false);
    }

private:
    ViewPlace m_place;
    TzNodeReferences m_refs;
};

// ---------------------------------------------------------------- word list

class CTzShowWordsDlg : public TzTextDialog {
public:
    explicit CTzShowWordsDlg(const TzThreadHandle& task) : TzTextDialog(task), m_app(TzGetApp()) {
        SetCaption("Dictionary Word List");
        CTzParm* parm = m_app ? m_app->GetParm() : nullptr;
        const char* name = parm && parm->TestSystemState(0x100000) ? "TzAuxWords" : "TzWords";
        m_words = m_app ? dynamic_cast<CTzWords*>(m_app->GetComponent(name)) : nullptr;
        // The box and the find dialog come once the window shows.
        QTimer::singleShot(0, this, [this] { Start(); });
    }

protected:
    void OnOK() override {
        if (m_started) BuildPage();
    }
    void OnCancel() override {
        if (m_find) m_find->reject();
        EndTask();
    }

private:
    void Start() {
        size_t count = 0;
        if (m_words) {
            const auto lock = m_words->Lock();
            count = m_words->GetCount();
        }
        if (!m_words || count == 0) {
            const std::string text =
                m_words ? "VAS261 Dictionary is empty." : "VAS261 There is no Dictionary active.";
            if (m_app) m_app->LogMsg(text, 28);
            TzMessageBox(text, MB_OK, "Dictionary");
            return;
        }
        CTzFindDlg find(this);
        m_find = &find;
        const int answer = find.DoModal();
        m_find = nullptr;
        if (answer != IDOK || TaskEnded()) return;
        m_current = find.m_strFind;
        m_started = true;
        BuildPage();
    }

    // One page from the current word on; the current word becomes the last
    // word listed.
    void BuildPage() {
        const std::string header = "Word                       ";
        const std::string separator(27, '-');
        std::vector<std::string> page;
        bool ended = false;
        size_t count = 0;
        {
            const auto lock = m_words->Lock();
            count = m_words->GetCount();
            CTzEList::Position pos;
            // Absent: the search stopped at the next word in key order.
            if (const CTzItem* first = m_words->FindKey(m_current, pos)) {
                page.push_back(first->m_strKey);
                ended = !pos;
            } else {
                ended = !pos;
            }
            while (!ended && int(page.size()) < kPageSize) {
                page.push_back(m_words->GetNext(pos)->m_strKey);
                ended = !pos;
            }
        }
        std::string report = header + kCrLf + separator + kCrLf;
        for (const std::string& word : page) report += word + kCrLf;
        if (!page.empty()) m_current = page.back();
        if (int(page.size()) == kPageSize && ended) report += separator + kCrLf;
        char total[96];
        std::snprintf(total, sizeof total, "VAS261 %d of %d total Words.", int(page.size()), int(count));
        report += separator + kCrLf + header + kCrLf + kCrLf + total + kCrLf;
        ShowText(report, false);
    }

    static constexpr int kPageSize = 50;
    CTzApp* m_app;
    CTzWords* m_words = nullptr;
    std::string m_current;
    bool m_started = false;
    QPointer<CTzFindDlg> m_find;
};

// ---------------------------------------------------------------- the model

class CTzModelDlg : public TzTextDialog {
public:
    CTzModelDlg(const TzThreadHandle& task, const ViewPlace& place) : TzTextDialog(task), m_app(TzGetApp()) {
        std::string text;
        if (ReadNode(m_doc, place, text)) SetCaption(Format("Show Node: %s %s", place.file, place.node));
        ShowText(text, true);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { NextLine(); });
    }

    // The flag word of the dialog; no flag is used yet.
    bool TestFlags(uint32_t mask) const { return (m_nFlags & mask) != 0; }
    void ModifyFlags(uint32_t clear, uint32_t set) { m_nFlags = (m_nFlags & ~clear) | set; }

protected:
    // Sets the focus the think dialog preselects, then plays the
    // demonstration from its start.
    void OnOK() override {
        if (CTzUser* user = m_app ? m_app->GetUser() : nullptr) {
            if (CTzFocus* focus = user->GetFocus()) {
                focus->SetFocusByte(1);
                focus->SetFocusValue(1);
            }
        }
        m_text.clear();
        m_step = 0;
        m_timer.stop();
        NextLine();
    }

private:
    void NextLine() {
        static const char* const kLines[] = {
            "Think About %s starting at %s",           "ThinkAbout Ready to get Nodelist at %s",
            "ThinkAbout Ready to display Nodelist at %s", "ThinkAbout Ready to get PointerList at %s",
            "ThinkAbout Ready to display PointerList at %s", "ThinkAbout is complete at %s"};
        constexpr int kSteps = int(std::size(kLines));
        if (m_step >= kSteps) return;
        std::string time;
        if (m_app) m_app->GetDateTimeText(time);
        m_text += (m_step == 0 ? Format(kLines[0], "Study", time) : Format(kLines[m_step], time)) + kCrLf;
        ShowText(m_text, true);
        repaint();
        if (++m_step < kSteps) m_timer.start(Pause());
    }
    int Pause() const {
        const int pause = m_app ? m_app->GetProfileInt(kModelPauseSection, kModelPauseKey, kModelPauseDefault)
                                : kModelPauseDefault;
        return pause < 0 ? 0 : pause;
    }

    CTzApp* m_app;
    CTzSDoc m_doc;
    uint32_t m_nFlags = 0;
    std::string m_text;
    int m_step = 0;
    QTimer m_timer;
};

int Started(const TzThreadHandle& task, int number) { return task ? number : -2; }

}  // namespace

int TzShowNode(CTzSView& view) {
    const TzViewHandle handle(&view);
    return Started(TzStartDialogTask("TzShowTask",
                                     [handle](const TzThreadHandle& task) -> TzTaskDialog* {
                                         return new CTzShowDlg(task, PlaceOf(handle));
                                     }),
                   14);
}

int TzShowNodeRef(CTzSView& view) {
    const TzViewHandle handle(&view);
    return Started(TzStartDialogTask("TzNodeRefTask",
                                     [handle](const TzThreadHandle& task) -> TzTaskDialog* {
                                         return new CTzNodeRefDlg(task, PlaceOf(handle));
                                     }),
                   13);
}

int TzShowWords() {
    return Started(TzStartDialogTask("TzShowWordsTask",
                                     [](const TzThreadHandle& task) -> TzTaskDialog* {
                                         return new CTzShowWordsDlg(task);
                                     }),
                   15);
}

int TzShowModel(CTzSView& view) {
    const TzViewHandle handle(&view);
    return Started(TzStartDialogTask("Show Model",
                                     [handle](const TzThreadHandle& task) -> TzTaskDialog* {
                                         return new CTzModelDlg(task, PlaceOf(handle));
                                     }),
                   17);
}
