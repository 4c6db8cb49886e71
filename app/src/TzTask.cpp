#include "tz/TzTask.h"

TZ_IMPLEMENT_DYNCREATE(CTzTask, CTzThread)
