#pragma once

#include <QByteArrayList>

#include <string>
#include <string_view>
#include <vector>

// The new names that a control string gives the selected entries.
//
// Each selected entry gets the engine's result for its name, its full path (directory + "/" +
// name) and its counter, the ordinal among the selected entries from 0. With showUnselected the
// rows stay aligned with the entries and unselected ones keep their names; without it only the
// selected entries have rows.
//
//   names a b c, b unselected, "n(1)":   rows "1" "2"   (with showUnselected: "1" "b" "2")
struct PreviewResult {
    // The engine refused the control string for some entry; rows is then empty.
    bool rejected = false;
    std::vector<std::string> rows;
};

PreviewResult computePreview(std::string_view controlString, const std::vector<std::string> &names,
                             const QByteArrayList &directories, const std::vector<char> &selected,
                             bool showUnselected);
