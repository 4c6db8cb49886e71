// Text handed to the clipboard and to a rich-edit view comes back as the
// bytes it was given: bytes 128 to 255 and CR LF line ends included.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>

#include <string>
#include <vector>

#include "TzQtTestApp.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/RichEditView.h"

namespace {

// The texts: Latin-1 bytes (no UTF-8) with CR LF and a no-break space,
// UTF-8 with CR LF, and plain LF lines.
const std::vector<std::string> kTexts = {
    "Caf\xe9 cr\xe8me\xa0" "br\xfbl\xe9\r\n\x80\xff line two\r\n",
    "Caf\xc3\xa9\r\nsecond\r\n",
    "one\ntwo\n",
};

class ProbeView : public CRichEditView {
public:
    ProbeView() { AttachWidget(CreateViewWidget(nullptr), nullptr, 1); }
};

}  // namespace

TEST(TextBytes, ClipboardGivesBackTheBytesItWasGiven) {
    TzTestQApp();
    for (const std::string& text : kTexts) {
        ASSERT_TRUE(TzSetClipboardText(text));
        EXPECT_EQ(TzGetClipboardText(), text);
    }
    // Text another program put there comes as UTF-8.
    QApplication::clipboard()->setText(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(TzGetClipboardText(), "Caf\xc3\xa9");
}

TEST(TextBytes, RichEditViewKeepsBytesAndLineEnds) {
    TzTestQApp();
    for (const std::string& text : kTexts) {
        ProbeView view;
        view.SetText(text);
        EXPECT_EQ(view.GetText(), text);
        EXPECT_FALSE(view.GetModify());
    }
    // A line typed into CR LF text ends as the others do.
    ProbeView view;
    view.SetText("a\xe9\r\nb\r\n");
    QTextCursor end = view.GetEditCtrl()->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("c\u00e8\nd"));
    EXPECT_EQ(view.GetText(), "a\xe9\r\nb\r\nc\xe8\r\nd");
    EXPECT_TRUE(view.GetModify());
}
