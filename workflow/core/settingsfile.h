#pragma once

#include <QString>

class QSettings;

// What the settings file and the presets file share: how a read went, why a file cannot be
// written, the copy of a damaged file kept before it is replaced, and where problems go.
namespace settingsfile {

enum class ReadStatus {
    Ok,         // read, or no file yet
    Unreadable, // the file is there but cannot be read
    Damaged,    // not a file QSettings can parse
};

// After every value of s was asked for: sections are parsed as values are asked for.
ReadStatus statusAfterRead(const QSettings &s, const QString &path);

// What a store reports when its file cannot be used; %1 is the file's path.
struct ReadTexts {
    QString unreadable;
    QString damaged;
};
// The line for a read that went wrong, with path; empty after Ok.
QString readProblem(ReadStatus status, const QString &path, const ReadTexts &texts);
// Why the file at path cannot take a new version; called after a write failed.
QString whyNotWritable(const QString &path);
// True when QSettings can write the file at path (its folder made if missing).
bool writable(QSettings &s, const QString &path);
// Copies a damaged file to path.damaged before it is replaced; the copy's path, or empty.
QString keepDamagedCopy(const QString &path);
// Made (empty) when missing; group and others lose what they could do with it.
void keepPrivate(const QString &path);
// One line on standard error.
void toStandardError(const QString &line);

} // namespace settingsfile
