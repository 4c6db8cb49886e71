// The editors' side of the list of places that hold typed text (see
// tz/gui/TypedText.h): an editor view whose control holds text its document
// has not taken yet settles it the way the view's own close does.
#pragma once

#include "tz/gui/TypedText.h"
