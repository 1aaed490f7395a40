#pragma once

#include "engine/controlstringproblem.h"

#include <QString>

// Why the engine refused a control string, as the window and the command line show it (the
// window translated); empty when the engine gave no reason beyond the string's form.
QString problemText(const ControlStringProblem &problem);
