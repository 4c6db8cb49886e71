#include "TzRefDoc.h"
