#include <gtest/gtest.h>

#include "tz/ui/screen/ScrollState.h"

using namespace tz::screen;
