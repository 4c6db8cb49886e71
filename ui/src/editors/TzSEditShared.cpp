// What the node editor and the rich-edit editors share.
#include "tz/ui/editors/TzSEditShared.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QString>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

#include "tz/core/TzProj.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/ui/editors/TzNEdit.h"

// ---------------------------------------------------------------------------
// Timestamps

namespace {
void SetStampProjectCodes(CTzProj& proj, const std::string& codes) {
    proj.SetCode1(codes.substr(0, 2));
    proj.SetCode2(codes.size() > 3 ? codes.substr(3, 2) : std::string());
}
}  // namespace

bool TzEditorStamp(CTzApp* app, unsigned id, TzStampEditor editor, std::string& text) {
    const bool node = editor == TzStampEditor::Node;
    if (id == kTzCmdInsertResumeTimestamp && !node) return false;
    if (id != kTzCmdInsertTimestamp && id != kTzCmdInsertBreakTimestamp && id != kTzCmdInsertProjectTimestamp &&
        id != kTzCmdInsertResumeTimestamp)
        return false;
    std::string stamp;
    if (app) app->GetDateTimeText(stamp);
    CTzProj* proj = app ? app->GetProj() : nullptr;
    switch (id) {
    case kTzCmdInsertTimestamp: text = stamp + " "; return true;
    case kTzCmdInsertBreakTimestamp:
        text = stamp + " 00 00 break";
        if (node && proj) {
            proj->SetCode1("01");
            proj->SetCode2("04");
        }
        return true;
    case kTzCmdInsertProjectTimestamp: {
        std::string codes;
        if (proj) {
            if (proj->GetValue() != 0) {
                codes = proj->GetPrevTask();
                if (node) proj->SetValue(0);
            } else {
                proj->GetProjectTask(codes);
                codes += ' ';
            }
        }
        text = stamp + " " + codes;
        if (node && proj) SetStampProjectCodes(*proj, codes);
        return true;
    }
    default: {  // resume, node editor
        const std::string prev = proj ? proj->GetPrevTask() : std::string();
        text = stamp + " " + prev;
        if (proj) SetStampProjectCodes(*proj, prev);
        return true;
    }
    }
}

// ---------------------------------------------------------------------------
// Tab and the node's lines

int TzTabBlanks(int column) { return 4 - (column < 0 ? 0 : column) % 4; }

std::string TzLoadNodeText(const CTzNode& node, bool offer, const std::function<bool()>& ask, int& cuts) {
    std::string text;
    cuts = 0;
    bool split = false;
    bool textSeen = false;
    const int length = node.GetTextLength();
    std::string line;
    for (int pos = 0; pos < length && node.GetNextTextLine(pos, line);) {
        if (!line.empty() && line[0] == ';') {
            if (textSeen) break;
            continue;
        }
        textSeen = true;
        if (static_cast<int>(line.size()) > CTzNEdit::kStandardWidth && offer) {
            split = ask && ask();
            offer = false;
        }
        if (split) {
            int rest = static_cast<int>(line.size());
            while (rest > CTzNEdit::kStandardWidth) {
                std::string first;
                CTzNEdit::SplitAtStandardWidth(line, first, rest);
                text += first;
                text += "\r\n";
                ++cuts;
            }
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

// ---------------------------------------------------------------------------
// Text in a control

QString TzControlText::Decode(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString shown = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    m_latin1 = utf8.hasError();
    if (m_latin1) shown = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // One break per line end: the control would take CR LF as one as well,
    // but its count of characters must match the text's.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::string TzControlText::Encode(const QTextDocument& doc) const {
    // The raw text keeps non-breaking spaces; its paragraph breaks are
    // U+2029.
    QString raw = doc.toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QByteArray bytes = m_latin1 ? raw.toLatin1() : raw.toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(bytes.size()) + static_cast<size_t>(doc.blockCount()));
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

int TzControlText::ShownLength(const QString& decoded) { return static_cast<int>(decoded.size()); }

bool TzControlText::HoldsWhole(const QTextDocument& doc, const QString& decoded) {
    // characterCount counts the document's closing paragraph break as well.
    return doc.characterCount() - 1 == ShownLength(decoded);
}

// ---------------------------------------------------------------------------
// Find and replace

bool TzAskEditText(QWidget* parent, const char* caption, const char* label, std::string& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, QString::fromLatin1(caption), QString::fromLatin1(label),
                                                 QLineEdit::Normal, TzToQString(text), &ok);
    if (ok) text = TzFromQString(answer);
    return ok && !text.empty();
}

void TzEditNotFound() { QApplication::beep(); }
QString TzEditFindText(const std::string& text) { return TzToQString(text); }

bool TzAskAndReplaceAll(QWidget* parent, QTextDocument* doc, const std::string& find, std::string& replacement) {
    bool ok = false;
    const QString with = QInputDialog::getText(parent, QStringLiteral("Replace"), QStringLiteral("Replace with:"),
                                               QLineEdit::Normal, TzToQString(replacement), &ok);
    if (!ok || !doc) return false;
    replacement = TzFromQString(with);
    const QString what = TzToQString(find);
    QTextCursor all(doc);
    all.beginEditBlock();
    QTextCursor found = doc->find(what, 0);
    while (!found.isNull()) {
        found.insertText(with);
        found = doc->find(what, found.position());
    }
    all.endEditBlock();
    return true;
}
