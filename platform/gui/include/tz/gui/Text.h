// Texts are 8-bit bytes; a widget shows them decoded as UTF-8, or as
// Latin-1 when they are not valid UTF-8.
#pragma once

#include <string>

class QString;

QString TzToQString(const std::string& text);
std::string TzFromQString(const QString& text);  // UTF-8
