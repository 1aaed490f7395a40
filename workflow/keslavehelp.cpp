#include "workflow/keslave.h"

int KeSlave::shelp() { return 0; } // STUB
int KeSlave::sabout() { return 0; } // STUB
