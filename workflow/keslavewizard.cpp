#include "workflow/keslave.h"

int KeSlave::wizard() { return 0; } // STUB
