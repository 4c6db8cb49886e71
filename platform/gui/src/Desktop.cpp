#include "tz/gui/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>

#include "tz/gui/Text.h"

namespace {
QString MimeOf(const std::string& format) {
    return QStringLiteral("application/x-winvlo-") + QString::fromLatin1(format.c_str()).toLower();
}
QClipboard* Clipboard() { return QApplication::instance() ? QApplication::clipboard() : nullptr; }
}  // namespace

CWaitCursor::CWaitCursor() {
    if (QApplication::instance()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    if (QApplication::instance()) QApplication::restoreOverrideCursor();
}

// The text goes on the clipboard decoded for other programs, and its bytes
// beside it under a format of the program's own: the program takes back the
// bytes it gave (bytes 128 to 255 and line ends as they were), text another
// program put there as UTF-8.
bool TzSetClipboardText(const std::string& text) {
    QClipboard* cb = Clipboard();
    if (!cb) return false;
    auto* data = new QMimeData;
    data->setText(TzToQString(text));
    data->setData(MimeOf("CF_TEXT"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    cb->setMimeData(data);
    return true;
}

std::optional<std::string> TzGetClipboardText() {
    QClipboard* cb = Clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data) return std::nullopt;
    if (data->hasFormat(MimeOf("CF_TEXT"))) {
        const QByteArray bytes = data->data(MimeOf("CF_TEXT"));
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (!data->hasText()) return std::nullopt;
    return TzFromQString(data->text());
}

bool TzSetClipboardData(const std::string& format, const std::string& bytes) {
    QClipboard* cb = Clipboard();
    if (!cb) return false;
    auto* data = new QMimeData;
    data->setData(MimeOf(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    cb->setMimeData(data);
    return true;
}

std::optional<std::string> TzGetClipboardData(const std::string& format) {
    QClipboard* cb = Clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data || !data->hasFormat(MimeOf(format))) return std::nullopt;
    QByteArray bytes = data->data(MimeOf(format));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
