#include "tz/core/TzTask.h"

TZ_IMPLEMENT_DYNCREATE(CTzTask, CTzThread)
