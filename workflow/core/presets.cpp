/*
 * Keeps a list of named control strings in an INI file, with a copy in memory that lookups use.
 * Edits share one path: the file is read again, the edit runs on a copy of the list, the copy
 * becomes the list in memory, and then the file is written. An edit therefore holds for this run
 * even when the file cannot take it. Problems go out as lines through a callback.
 */
#include "workflow/core/presets.h"

#include "workflow/core/settingsfile.h"

#include "engine/controlstringengine.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

const QString presetsKey = QStringLiteral("presets");
const QString nameKey = QStringLiteral("name");
const QString controlKey = QStringLiteral("control");

// A file edited by hand may claim any array size; more entries than this are not looked at.
constexpr int presetsReadLimit = 10000;

// The comparison is exact, so names that differ only in case are two presets. Gives -1 when the
// name is absent.
int indexOf(const QList<Preset> &presets, const QString &name)
{
    const auto found = std::find_if(presets.cbegin(), presets.cend(),
                                    [&name](const Preset &p) { return p.name == name; });
    return found == presets.cend() ? -1 : int(found - presets.cbegin());
}

} // namespace

QString defaultPresetsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty location must stay empty; with the suffix added it would become a path under the
    // root directory.
    return config.isEmpty() ? QString() : config + QStringLiteral("/Kestor/Presets.conf");
}

PresetNameProblem checkPresetName(const QString &name)
{
    if (name.isEmpty())
        return PresetNameProblem::Empty;
    // Tested before the blanks, so a name ending in a tab is reported as a control character.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return PresetNameProblem::ControlCharacter;
    // Blanks inside are fine: "a b" passes, " a" does not, nor does a name of spaces alone.
    if (name.trimmed() != name)
        return PresetNameProblem::Blanks;
    return PresetNameProblem::None;
}

// Judges by a trial run on one fixed sample name, so a failure that only other input brings out is
// not found here.
bool acceptedControlString(std::string_view controlString)
{
    ControlStringEngine engine;
    engine.load(controlString);
    engine.apply("quillet", "/dev/null", 0);
    return !engine.failed();
}

PresetsRead readPresets(const QString &path)
{
    PresetsRead read;
    QSettings s(path, QSettings::IniFormat);
    const int size = std::min(s.beginReadArray(presetsKey), presetsReadLimit);
    QList<Preset> presets;
    for (int i = 0; i < size; ++i) {
        s.setArrayIndex(i);
        const QVariant name = s.value(nameKey);
        const QVariant control = s.value(controlKey);
        // A missing key gives an invalid value and an unquoted comma in the file gives a string
        // list; such an entry is skipped and the rest are still read.
        if (name.typeId() != QMetaType::QString || control.typeId() != QMetaType::QString)
            continue;
        const Preset p{name.toString(), control.toString()};
        // Of entries with the same name the first one wins.
        if (checkPresetName(p.name) == PresetNameProblem::None && indexOf(presets, p.name) < 0)
            presets << p;
    }
    s.endArray();
    read.status = settingsfile::statusAfterRead(s, path);
    // With any other status the list stays empty, so a partly read list is never handed on.
    if (read.status == PresetsRead::Status::Ok)
        read.presets = presets;
    return read;
}

// Returns an empty string on success, otherwise the reason.
QString writePresets(const QString &path, const QList<Preset> &presets)
{
    QSettings s(path, QSettings::IniFormat);
    if (!settingsfile::writable(s, path))
        return settingsfile::whyNotWritable(path);
    // Without this, going from three presets to two would leave the third one's keys in the file.
    s.clear();
    s.beginWriteArray(presetsKey, int(presets.size()));
    for (int i = 0; i < presets.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(nameKey, presets.at(i).name);
        s.setValue(controlKey, presets.at(i).controlString);
    }
    s.endArray();
    // Private as the settings are: the control strings may name the user's files.
    settingsfile::keepPrivate(path);
    // Writes now rather than in the destructor, where a failure could no longer be seen in
    // status().
    s.sync();
    if (s.status() != QSettings::NoError)
        return settingsfile::whyNotWritable(path);
    // Repeated because sync() may have created the file or put a new one in its place.
    settingsfile::keepPrivate(path);
    return {};
}

// An empty reporter or reader selects the default. Nothing is read until load() or the first
// change.
PresetStore::PresetStore(QString path, Reporter reporter, Reader reader)
    : filePath(std::move(path)),
      report(reporter ? std::move(reporter) : settingsfile::toStandardError),
      read(reader ? std::move(reader) : readPresets)
{
}

// Looks in memory only. No value means an unknown name, which differs from a preset whose control
// string is empty.
std::optional<QString> PresetStore::controlString(const QString &name) const
{
    const int i = indexOf(current, name);
    if (i < 0)
        return std::nullopt;
    return current.at(i).controlString;
}

void PresetStore::load()
{
    const PresetsRead got = read(filePath);
    // Replaces the list even after a failed read; with readPresets it is then empty.
    current = got.presets;
    const QString line = settingsfile::readProblem(
        got.status, filePath,
        {QStringLiteral("Quillet: cannot read the presets file %1 (access denied); "
                        "no presets are shown"),
         QStringLiteral("Quillet: the presets file %1 is damaged; no presets are shown")});
    if (!line.isEmpty())
        problem(line);
}

// An existing preset keeps its place in the list and a new one goes to the end. Only the name is
// checked, not the control string.
PresetStore::Change PresetStore::save(const QString &name, const QString &controlString)
{
    return change([&](QList<Preset> &presets) {
        if (checkPresetName(name) != PresetNameProblem::None)
            return Change::BadName;
        const int i = indexOf(presets, name);
        if (i >= 0)
            presets[i].controlString = controlString;
        else
            presets << Preset{name, controlString};
        return Change::Done;
    });
}

PresetStore::Change PresetStore::rename(const QString &name, const QString &newName)
{
    return change([&](QList<Preset> &presets) {
        const int i = indexOf(presets, name);
        if (i < 0)
            return Change::NotFound;
        if (checkPresetName(newName) != PresetNameProblem::None)
            return Change::BadName;
        // Renaming a preset to its own name is no clash and goes through as a normal change.
        if (newName != name && indexOf(presets, newName) >= 0)
            return Change::NameTaken;
        presets[i].name = newName;
        return Change::Done;
    });
}

PresetStore::Change PresetStore::remove(const QString &name)
{
    return change([&](QList<Preset> &presets) {
        const int i = indexOf(presets, name);
        if (i < 0)
            return Change::NotFound;
        presets.removeAt(i);
        return Change::Done;
    });
}

// The edit must return Done for anything to be kept; any other result leaves both memory and file
// as they were.
PresetStore::Change PresetStore::change(const std::function<Change(QList<Preset> &)> &edit)
{
    // Another running copy may have saved since; the file is the base.
    const PresetsRead got = read(filePath);
    const bool unreadable = got.status == PresetsRead::Status::Unreadable;
    // Without a file, what this program saved while the file could not be written.
    const bool fromFile = got.status != PresetsRead::Status::Ok || QFileInfo::exists(filePath);
    // Say memory holds A and B and no file exists: saving C gives A, B, C rather than C alone. A
    // damaged file counts as the base too, and readPresets gives an empty list for it, so renaming
    // or removing then ends in NotFound and leaves the file alone.
    QList<Preset> next = fromFile && !unreadable ? got.presets : current;
    const Change done = edit(next);
    if (done != Change::Done)
        return done;
    // In use from now on, whether or not the file takes it.
    current = next;
    if (unreadable) {
        // Writing would replace presets this program cannot see.
        problem(QStringLiteral("Quillet: cannot read the presets file %1 (access denied); "
                               "changes are not kept")
                    .arg(filePath));
        return Change::NotWritten;
    }
    if (got.status == PresetsRead::Status::Damaged) {
        // Must come before writePresets, which clears the old contents.
        const QString kept = settingsfile::keepDamagedCopy(filePath);
        if (kept.isEmpty()) {
            problem(QStringLiteral("Quillet: the damaged presets file %1 cannot be kept as a "
                                   "copy; changes are not kept")
                        .arg(filePath));
            return Change::NotWritten;
        }
        report(QStringLiteral("Quillet: the damaged presets file is kept as %1").arg(kept));
    }
    const QString why = writePresets(filePath, next);
    if (!why.isEmpty()) {
        problem(QStringLiteral("Quillet: cannot write the presets file %1 (%2); changes are not "
                               "kept")
                    .arg(filePath, why));
        return Change::NotWritten;
    }
    // After a successful write the same problem is news again and will be reported.
    lastProblem.clear();
    return Change::Done;
}

// Drops a line equal to the one before it, so repeated edits against the same unwritable file
// report once. Only the last line is remembered: A, B, A is reported three times.
void PresetStore::problem(const QString &line)
{
    if (line == lastProblem)
        return;
    lastProblem = line;
    report(line);
}
