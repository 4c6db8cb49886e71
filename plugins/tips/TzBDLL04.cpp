// TzBDLL04: the tips plug-in.
//
// RunTips (argument not read): the modal "Tip of the Day" box with one tip
// about using the program, "Next Tip" to see the next one and "Close"; its
// "Show tips at start-up" box is the current user's option 2, which the
// program reads at start-up. Each showing begins with the tip after the one
// seen last ("Tips"/"Next" in the profile). Returns 1; 0 without a
// user-interface thread.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "tz/core/TzUser.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {
constexpr uint32_t kShowTipsAtStart = 0x2;  // user option

const char* const kTips[] = {
    "Press Enter to follow the selected link; Escape or Backspace takes you back to where you came from.",
    "Tab and the arrow keys move the selection from link to link on the page.",
    "A double click on a link follows it; a double click anywhere else goes back one step.",
    "Go To Selected on the Navigate menu jumps to the node named by the word you selected.",
    "The File menu keeps the last four topics you opened: pick one to open it again.",
    "An author who follows a link to a node that does not exist yet may build it on the spot.",
    ("Build TzB Tables on the Tools menu brings the path, file and link tables up to date after you changed topics "
     "outside the program."),
    "Remember main frame size on the Tools menu keeps the window where you like it.",
};
constexpr int kTipCount = static_cast<int>(sizeof kTips / sizeof kTips[0]);

int NextTipIndex() {
    CTzApp* app = TzGetApp();
    const int n = app ? app->GetProfileInt("Tips", "Next", 0) : 0;
    return n >= 0 && n < kTipCount ? n : 0;
}

// The tip's box is as high as the longest tip needs at its width, so that
// no tip is cut and the box keeps its size from tip to tip.
void FitToLongestTip(QLabel& text) {
    constexpr int kWidth = 420;
    const QFontMetrics metrics(text.font());
    int height = 0;
    for (const char* tip : kTips)
        height = std::max(height, metrics.boundingRect(QRect(0, 0, kWidth, 0), Qt::TextWordWrap, TzToQString(tip)).height());
    text.setMinimumSize(kWidth, height + metrics.lineSpacing());
    text.setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int ShowTips() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    int index = NextTipIndex();

    QDialog dlg;
    dlg.setObjectName(QStringLiteral("TzTipsDialog"));
    dlg.setWindowTitle(QStringLiteral("Tip of the Day"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* text = new QLabel(&dlg);
    text->setObjectName(QStringLiteral("TzTipText"));
    text->setWordWrap(true);
    FitToLongestTip(*text);
    layout->addWidget(text);
    auto* atStart = new QCheckBox(QStringLiteral("&Show tips at start-up"), &dlg);
    atStart->setObjectName(QStringLiteral("TzTipShowAtStart"));
    atStart->setChecked(user && user->TestUserOpt(kShowTipsAtStart));
    atStart->setEnabled(user != nullptr);
    layout->addWidget(atStart);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* next = buttons->addButton(QStringLiteral("&Next Tip"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("TzTipNext"));
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("TzTipClose"));
    close->setDefault(true);
    layout->addWidget(buttons);

    auto show = [&] { text->setText(TzToQString(kTips[index])); };
    QObject::connect(next, &QPushButton::clicked, &dlg, [&] {
        index = (index + 1) % kTipCount;
        show();
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    show();
    dlg.exec();

    if (user) user->SetUserOpt(kShowTipsAtStart, atStart->isChecked() ? kShowTipsAtStart : 0);
    if (app) app->WriteProfileInt("Tips", "Next", (index + 1) % kTipCount);
    return 1;
}
}  // namespace

TZ_PLUGIN_EXPORT int RunTips(void*) {
    int result = 0;
    if (!TzRunOnUiThread([&] { result = ShowTips(); })) return 0;
    return result;
}
