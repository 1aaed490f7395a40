#include "engine/controlstringengine.h"

ControlStringEngine &ControlStringEngine::load(std::string_view text)
{
    controlString = std::string(text);
    failedFlag = false;
    return *this;
}

std::string ControlStringEngine::apply(std::string_view name, std::string_view, int)
{
    return std::string(name); // STUB
}

bool ControlStringEngine::failed() const
{
    return failedFlag;
}
