// TzBDLL07: the prompt plug-in.
//
// ShowPrompt (a CTzNetMsg): the message's text is the question, the first
// entry of its first list (when there is one) the caption. Returns 1 for
// yes, 0 for no; a yes with "Do not ask this question again" ticked leaves
// the type word 1, otherwise 0.
//
// CheckSpelling (a CTzNetMsg): the message's text is the word. Keep returns
// 1 with the text unchanged, Correct returns 1 with the text replaced by the
// corrected word, Stop (or closing the dialog) returns 0.
//
// The dialogs run on the user-interface thread; a caller on another thread
// waits for the answer.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/kb/TzNetMsg.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/platform/PluginExport.h"

namespace {
enum SpellAnswer { kStop = QDialog::Rejected, kKeep = 10, kCorrect = 11 };

QPushButton* AddButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role,
                       const char* name) {
    QPushButton* b = box->addButton(text, role);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

int AskQuestion(CTzNetMsg& msg) {
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("TzPromptDialog"));
    dlg.setWindowTitle(msg.m_List1.empty() ? QStringLiteral("Question") : TzToQString(msg.m_List1.front()));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(TzToQString(msg.m_strText), &dlg));
    auto* again = new QCheckBox(QStringLiteral("Do not ask this question again"), &dlg);
    again->setObjectName(QStringLiteral("TzPromptAgain"));
    layout->addWidget(again);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* yes = AddButton(buttons, QStringLiteral("&Yes"), QDialogButtonBox::YesRole, "TzPromptYes");
    QPushButton* no = AddButton(buttons, QStringLiteral("&No"), QDialogButtonBox::NoRole, "TzPromptNo");
    QObject::connect(yes, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, &dlg, &QDialog::reject);
    yes->setDefault(true);
    layout->addWidget(buttons);

    int result = dlg.exec() == QDialog::Accepted ? 1 : 0;
    // Only a yes may stand for later questions: a caller that finds the type
    // word set goes on as after a yes without asking.
    msg.m_nType = result && again->isChecked() ? 1 : 0;
    return result;
}

int AskSpelling(CTzNetMsg& msg) {
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("TzSpellDialog"));
    dlg.setWindowTitle(QStringLiteral("Check Spelling"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Unknown word: ") + TzToQString(msg.m_strText), &dlg));
    auto* word = new QLineEdit(TzToQString(msg.m_strText), &dlg);
    word->setObjectName(QStringLiteral("TzSpellWord"));
    layout->addWidget(word);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* keep = AddButton(buttons, QStringLiteral("&Keep"), QDialogButtonBox::AcceptRole, "TzSpellKeep");
    QPushButton* correct = AddButton(buttons, QStringLiteral("&Correct"), QDialogButtonBox::ApplyRole, "TzSpellCorrect");
    QPushButton* stop = AddButton(buttons, QStringLiteral("&Stop"), QDialogButtonBox::RejectRole, "TzSpellStop");
    QObject::connect(keep, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(kKeep); });
    QObject::connect(correct, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(kCorrect); });
    QObject::connect(stop, &QPushButton::clicked, &dlg, &QDialog::reject);
    layout->addWidget(buttons);

    switch (dlg.exec()) {
    case kKeep: return 1;
    case kCorrect: msg.m_strText = TzFromQString(word->text()); return 1;
    default: return 0;
    }
}

int OnUiThread(void* arg, int (*ask)(CTzNetMsg&)) {
    auto* msg = static_cast<CTzNetMsg*>(arg);
    if (!msg) return 0;
    int result = 0;
    if (!TzRunOnUiThread([&] { result = ask(*msg); })) return 0;
    return result;
}
}  // namespace

TZ_PLUGIN_EXPORT int ShowPrompt(void* arg) { return OnUiThread(arg, AskQuestion); }
TZ_PLUGIN_EXPORT int CheckSpelling(void* arg) { return OnUiThread(arg, AskSpelling); }
