// The reference document's text and link views: the summary view, the
// keyword tree and the keyword link list of the keyword-tree frame.
#pragma once

#include "TzLView.h"
#include "TzRefView.h"
#include "TzTView.h"
