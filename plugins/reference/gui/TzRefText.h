// Field texts between the record (8-bit bytes, CR LF line ends) and the
// editors' widgets. A text that is not UTF-8 shows decoded as Latin-1 and is
// written back in Latin-1 when every character fits, so editing keeps the
// encoding the record had.
#pragma once

#include <QString>

#include <string>

#include "tz/gui/Text.h"

inline QString TzRefShown(const std::string& text, bool multiLine) {
    QString shown = TzToQString(text);
    if (multiLine) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// The text the widget shows, in the record's form; original is the text it
// replaces.
inline std::string TzRefStored(QString shown, bool multiLine, const std::string& original) {
    if (multiLine) shown.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const bool latin1 = TzFromQString(TzToQString(original)) != original;
    if (latin1) {
        bool fits = true;
        for (QChar ch : shown) fits = fits && ch.unicode() < 0x100;
        if (fits) return shown.toLatin1().toStdString();
    }
    return TzFromQString(shown);
}
