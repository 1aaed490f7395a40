#include "workflow/keslave.h"

int KeSlave::srename() { return 0; } // STUB
