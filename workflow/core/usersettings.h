#pragma once

#include "workflow/core/settingsfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "workflow/core/sortorder.h"

#include <functional>

// What the program remembers from one start to the next. The window's size and place are not
// among it: every start puts the window where start-up always puts it.
struct UserSettings {
    // Control strings of finished rename runs, newest first, each once, at most
    // maxHistoryEntries.
    QStringList history;
    bool recursive = false;      // "Recursive read subfolders"
    bool showUnselected = false; // "Show unchangable items."
    bool warnLongNames = false;  // "Warn me if long filename found."
    // The directory read last, as the file system's bytes; empty before the first read.
    QByteArray lastDirectory;
    bool concatenate = true;         // the builder's "Concatenate Commands"
    SortOrder sort;                  // the source list's "Sort by" and "Reverse"
    bool numberPerDirectory = false; // "Number per directory"

    bool operator==(const UserSettings &other) const;
    bool operator!=(const UserSettings &other) const { return !(*this == other); }
};

constexpr int maxHistoryEntries = 50;

// The history after a run with controlString: it stands first, an equal older entry goes, and
// the oldest entries beyond maxHistoryEntries drop off. An empty string is not kept.
//   ("b", "a")  + "a"  ->  ("a", "b")
QStringList withHistoryEntry(QStringList history, const QString &controlString);
// Each string once at its newest place, no empty strings, at most maxHistoryEntries.
QStringList tidyHistory(const QStringList &history);

// Where the settings live: $XDG_CONFIG_HOME/Kestor/Quillet.conf, by default
// ~/.config/Kestor/Quillet.conf; empty when the platform names no configuration folder.
QString defaultUserSettingsPath();

struct UserSettingsRead {
    using Status = settingsfile::ReadStatus;
    Status status = Status::Ok;
    // Read values; defaults for whatever the file lacks or holds in an unusable form.
    UserSettings settings;
    // Keys whose values were unusable and fell back to their defaults.
    QStringList unusable;
};

// Reads the INI file at path with QSettings. With Unreadable or Damaged every value is the
// default.
UserSettingsRead readUserSettings(const QString &path);
// Writes every value to the INI file at path; the result is empty, or why nothing was written.
QString writeUserSettings(const QString &path, const UserSettings &settings);

// The settings of one running program and their file. Each change is written at once, over
// what the file holds then, so two running copies lose neither's history. Problems never stop
// anything: the values in memory stay in use, and each problem makes one line for report
// (standard error unless told otherwise) until the file works again.
class UserSettingsStore {
public:
    using Reporter = std::function<void(const QString &line)>;

    explicit UserSettingsStore(QString path, Reporter report = {});

    const QString &path() const { return filePath; }
    const UserSettings &settings() const { return current; }

    // Takes what the file holds; with an unreadable or damaged file, the defaults.
    void load();
    // The result says whether the file now holds the change.
    bool addControlString(const QString &controlString);
    bool clearHistory();
    bool change(const std::function<void(UserSettings &)> &edit);

private:
    void problem(const QString &line);

    QString filePath;
    Reporter report;
    UserSettings current;
    QString lastProblem;
};
