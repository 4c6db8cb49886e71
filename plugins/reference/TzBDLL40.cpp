// The reference-manager plug-in TzBDLL40: the reference document and its
// .Ref file core are compiled in (gui/, core/).
#include "TzRefDoc.h"
