#pragma once

#include <QString>

#include <string_view>

// A file name's bytes as text for the screen: UTF-8 decoded, any byte that is not part of a
// valid sequence shown as \xNN so that it stays visible and distinct.
QString displayName(std::string_view bytes);
