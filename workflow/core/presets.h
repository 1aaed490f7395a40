#pragma once

#include "workflow/core/settingsfile.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

// A control string kept under a name of the user's ("Album tracks", "Photos by date").
struct Preset {
    QString name;
    QString controlString;

    bool operator==(const Preset &other) const
    {
        return name == other.name && controlString == other.controlString;
    }
};

// Where the presets live, beside the settings: $XDG_CONFIG_HOME/Kestor/Presets.conf, by default
// ~/.config/Kestor/Presets.conf; empty when the platform names no configuration folder. An INI
// file: [presets] size=N, then i\name= and i\control= for i from 1, in the order they were
// first saved.
QString defaultPresetsPath();

// Why a name cannot be a preset's: empty, or with a line break or another control character
// (one preset per line in lists), or with blanks at either end.
enum class PresetNameProblem { None, Empty, ControlCharacter, Blanks };
PresetNameProblem checkPresetName(const QString &name);

struct PresetsRead {
    using Status = settingsfile::ReadStatus;
    Status status = Status::Ok;
    QList<Preset> presets; // empty unless Ok; entries without a usable name are left out
};

PresetsRead readPresets(const QString &path);
// The result is empty, or why nothing was written.
QString writePresets(const QString &path, const QList<Preset> &presets);

// The presets of one running program and their file, with the settings file's rules: each
// change is written at once over what the file holds then, a damaged file is kept as
// Presets.conf.damaged before it is replaced, and each problem makes one line for report
// (standard error unless told otherwise). A file that cannot be read is not written over.
class PresetStore {
public:
    using Reporter = std::function<void(const QString &line)>;
    enum class Change { Done, NotFound, NameTaken, BadName, NotWritten };

    using Reader = std::function<PresetsRead(const QString &path)>;

    // read is readPresets unless a test stands in for the file system.
    explicit PresetStore(QString path, Reporter report = {}, Reader read = {});

    const QString &path() const { return filePath; }
    const QList<Preset> &presets() const { return current; }
    std::optional<QString> controlString(const QString &name) const;

    void load();
    // A preset of that name gets the new control string; otherwise a new one comes last.
    Change save(const QString &name, const QString &controlString);
    Change rename(const QString &name, const QString &newName);
    Change remove(const QString &name);

private:
    Change change(const std::function<Change(QList<Preset> &)> &edit);
    void problem(const QString &line);

    QString filePath;
    Reporter report;
    Reader read;
    QList<Preset> current;
    QString lastProblem;
};

// Whether the engine takes the control string: what a preset must be to be saved.
bool acceptedControlString(std::string_view controlString);
