/*
 * Keeps remembered choices in an INI file and merges each change into what the file holds at that
 * moment. readUserSettings turns the file into values, a status and a list of keys it could not
 * use; writeUserSettings replaces the whole content. UserSettingsStore joins the two: a change
 * reads the file, edits the result, takes it into memory and writes it back, so memory has the
 * change even when the write fails. The history passes through tidyHistory on reading and
 * withHistoryEntry on adding.
 */
#include "workflow/core/usersettings.h"

#include "workflow/core/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

const QString historyKey = QStringLiteral("history");
const QString historyText = QStringLiteral("text");
const QString recursiveKey = QStringLiteral("recursive");
const QString showUnselectedKey = QStringLiteral("showUnselected");
const QString warnLongNamesKey = QStringLiteral("warnLongNames");
const QString lastDirectoryKey = QStringLiteral("lastDirectory");
const QString concatenateKey = QStringLiteral("builder/concatenate");
const QString sortKey = QStringLiteral("sortBy");
const QString reverseKey = QStringLiteral("sortReverse");
const QString numberPerDirectoryKey = QStringLiteral("numberPerDirectory");

// A file edited by hand may claim any array size; more entries than this are not looked at.
constexpr int historyReadLimit = 1000;

// QSettings hands INI booleans back as the texts it wrote.
bool readBool(const QSettings &s, const QString &key, bool fallback, QStringList &unusable)
{
    // A missing key gives an invalid QVariant and takes the fallback silently, while a present
    // value of no known form is also listed in unusable. Trimming and lower-casing let a
    // hand-written "TRUE" pass; "yes" does not.
    const QVariant value = s.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
    }
    unusable << key;
    return fallback;
}

} // namespace

bool UserSettings::operator==(const UserSettings &other) const
{
    return history == other.history && recursive == other.recursive &&
           showUnselected == other.showUnselected && warnLongNames == other.warnLongNames &&
           lastDirectory == other.lastDirectory && concatenate == other.concatenate &&
           sort == other.sort && numberPerDirectory == other.numberPerDirectory;
}

QStringList withHistoryEntry(QStringList history, const QString &controlString)
{
    if (controlString.isEmpty())
        return history;
    // Removing comes before prepending, since the other order would delete the new entry as well.
    history.removeAll(controlString);
    history.prepend(controlString);
    while (history.size() > maxHistoryEntries)
        history.removeLast();
    return history;
}

QStringList tidyHistory(const QStringList &history)
{
    QStringList tidy;
    for (const QString &entry : history) {
        if (tidy.size() == maxHistoryEntries)
            break;
        // The list runs newest first, so the first copy met is the one to keep: ("a", "", "b",
        // "a") becomes ("a", "b").
        if (!entry.isEmpty() && !tidy.contains(entry))
            tidy << entry;
    }
    return tidy;
}

QString defaultUserSettingsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/Kestor/Quillet.conf");
}

UserSettingsRead readUserSettings(const QString &path)
{
    UserSettingsRead read;
    QSettings s(path, QSettings::IniFormat);
    UserSettings v;
    // The limit is well above maxHistoryEntries because empty and repeated entries drop out only
    // later, in tidyHistory.
    const int size = std::min(s.beginReadArray(historyKey), historyReadLimit);
    QStringList history;
    for (int i = 0; i < size; ++i) {
        s.setArrayIndex(i);
        const QVariant text = s.value(historyText);
        // An unquoted comma makes QSettings return a string list, which counts as unusable; a
        // missing entry is skipped silently. QSettings numbers array entries from 1 in the file,
        // so index 2 is reported as history/3.
        if (text.typeId() == QMetaType::QString)
            history << text.toString();
        else if (text.isValid())
            read.unusable << QStringLiteral("%1/%2").arg(historyKey).arg(i + 1);
    }
    s.endArray();
    v.history = tidyHistory(history);

    v.recursive = readBool(s, recursiveKey, v.recursive, read.unusable);
    v.showUnselected = readBool(s, showUnselectedKey, v.showUnselected, read.unusable);
    v.warnLongNames = readBool(s, warnLongNamesKey, v.warnLongNames, read.unusable);
    v.concatenate = readBool(s, concatenateKey, v.concatenate, read.unusable);
    v.sort.reverse = readBool(s, reverseKey, v.sort.reverse, read.unusable);
    v.numberPerDirectory = readBool(s, numberPerDirectoryKey, v.numberPerDirectory, read.unusable);
    if (const QVariant by = s.value(sortKey); by.isValid()) {
        if (by.typeId() != QMetaType::QString ||
            !sortKeyFromWord(by.toString().trimmed().toStdString(), v.sort.key))
            read.unusable << sortKey;
    }

    // A path written by writeUserSettings comes back as a byte array, so names that are not valid
    // text in the locale's encoding survive unchanged.
    const QVariant directory = s.value(lastDirectoryKey);
    if (directory.typeId() == QMetaType::QByteArray)
        v.lastDirectory = directory.toByteArray();
    else if (directory.typeId() == QMetaType::QString) // written by hand
        v.lastDirectory = QFile::encodeName(directory.toString());
    else if (directory.isValid())
        read.unusable << lastDirectoryKey;

    // Values are handed over only once the status is Ok. Otherwise the defaults stand, and the key
    // list is emptied because the status alone explains them.
    read.status = settingsfile::statusAfterRead(s, path);
    if (read.status == UserSettingsRead::Status::Ok)
        read.settings = v;
    else
        read.unusable.clear();
    return read;
}

QString writeUserSettings(const QString &path, const UserSettings &settings)
{
    QSettings s(path, QSettings::IniFormat);
    if (!settingsfile::writable(s, path))
        return settingsfile::whyNotWritable(path);
    // Clearing first removes what a longer history left behind: going from five entries to two
    // would otherwise leave history/3 to history/5 in the file. It also drops keys not written
    // below.
    s.clear();
    s.beginWriteArray(historyKey, int(settings.history.size()));
    for (int i = 0; i < settings.history.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(historyText, settings.history.at(i));
    }
    s.endArray();
    s.setValue(recursiveKey, settings.recursive);
    s.setValue(showUnselectedKey, settings.showUnselected);
    s.setValue(warnLongNamesKey, settings.warnLongNames);
    s.setValue(lastDirectoryKey, settings.lastDirectory);
    s.setValue(concatenateKey, settings.concatenate);
    s.setValue(sortKey, QString::fromLatin1(sortKeyWord(settings.sort.key)));
    s.setValue(reverseKey, settings.sort.reverse);
    s.setValue(numberPerDirectoryKey, settings.numberPerDirectory);
    // The history and the last directory are the user's own: the file is private before it
    // is written (its replacement keeps the mode), and after.
    settingsfile::keepPrivate(path);
    // sync writes now instead of when s is destroyed, so that status can tell of a failed write
    // before the function returns.
    s.sync();
    if (s.status() != QSettings::NoError)
        return settingsfile::whyNotWritable(path);
    settingsfile::keepPrivate(path);
    return {};
}

UserSettingsStore::UserSettingsStore(QString path, Reporter reporter)
    : filePath(std::move(path)),
      report(reporter ? std::move(reporter) : settingsfile::toStandardError)
{
}

void UserSettingsStore::load()
{
    const UserSettingsRead read = readUserSettings(filePath);
    current = read.settings;
    QString line = settingsfile::readProblem(
        read.status, filePath,
        {QStringLiteral("Quillet: cannot read the settings file %1 (access denied); "
                        "the defaults are used"),
         QStringLiteral("Quillet: the settings file %1 is damaged; the defaults are used")});
    if (line.isEmpty() && !read.unusable.isEmpty())
        line = QStringLiteral("Quillet: the settings file %1 holds unusable values (%2); "
                              "their defaults are used")
                   .arg(filePath, read.unusable.join(QStringLiteral(", ")));
    if (!line.isEmpty())
        problem(line);
}

bool UserSettingsStore::addControlString(const QString &controlString)
{
    // The entry joins the history that change hands over, which is normally the file's: with ("a")
    // in memory and ("b", "a") in the file, adding "c" writes ("c", "b", "a"). Capturing by
    // reference works because change calls the edit before it returns.
    return change([&controlString](UserSettings &s) {
        s.history = withHistoryEntry(s.history, controlString);
    });
}

bool UserSettingsStore::clearHistory()
{
    return change([](UserSettings &s) { s.history.clear(); });
}

bool UserSettingsStore::change(const std::function<void(UserSettings &)> &edit)
{
    // Another running copy may have written since; its values are the base, ours where the
    // file cannot tell.
    const UserSettingsRead read = readUserSettings(filePath);
    // A file that does not exist has no values to offer, so the ones in memory stay the base
    // instead of giving way to defaults.
    const bool fromFile =
        read.status == UserSettingsRead::Status::Ok && QFileInfo::exists(filePath);
    UserSettings next = fromFile ? read.settings : current;
    edit(next);
    current = next;

    // The copy has to be made before writeUserSettings, which clears the content.
    if (read.status == UserSettingsRead::Status::Damaged) {
        const QString kept = settingsfile::keepDamagedCopy(filePath);
        if (!kept.isEmpty())
            report(QStringLiteral("Quillet: the damaged settings file is kept as %1").arg(kept));
    }
    const QString why = writeUserSettings(filePath, next);
    if (!why.isEmpty()) {
        problem(QStringLiteral("Quillet: cannot write the settings file %1 (%2); changes are not "
                               "kept")
                    .arg(filePath, why));
        return false;
    }
    // Forgetting the line after a good write lets the same trouble be reported again if it
    // returns.
    lastProblem.clear();
    return true;
}

void UserSettingsStore::problem(const QString &line)
{
    // Only the line reported last is compared, so a different problem in between makes the earlier
    // one appear again.
    if (line == lastProblem)
        return;
    lastProblem = line;
    report(line);
}
