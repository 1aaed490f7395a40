#pragma once

#include <string>
#include <string_view>

// Applies a control string to file names. Stub until the engine lands.
class ControlStringEngine {
public:
    static constexpr std::string_view noResult = "-nothing- !!!";

    ControlStringEngine &load(std::string_view controlString);
    std::string apply(std::string_view name, std::string_view path, int counter);
    bool failed() const;

private:
    std::string controlString;
    bool failedFlag = false;
};
