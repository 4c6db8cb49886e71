// Conversion of node text from the Windows character set (code page 1252)
// to the OEM character set of the text screens (code page 437), by a fixed
// table, so that the result does not depend on the platform's locale.
#pragma once

#include <string>

namespace tz {

// The code-page 437 byte of a code-page 1252 byte. Bytes below 0x80 stay as
// they are; a character that code page 437 lacks becomes '?'.
unsigned char AnsiToOemChar(unsigned char c);
// Converts every byte of the text in place.
void AnsiToOem(std::string& text);

}  // namespace tz
