#include "workflow/core/settingsfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>

#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QSettings keeps each file it parsed for the whole process and parses it again only when its
// size or time changes; a format error shows on the first parse only. So the damaged files are
// remembered here the same way.
class DamagedFiles {
public:
    static DamagedFiles &instance()
    {
        static DamagedFiles files;
        return files;
    }
    void add(const QString &path)
    {
        const QFileInfo file(path);
        const QMutexLocker lock(&mutex);
        stamps.insert(file.absoluteFilePath(), {file.size(), file.lastModified()});
    }
    bool stillDamaged(const QString &path)
    {
        const QFileInfo file(path);
        const QMutexLocker lock(&mutex);
        const auto found = stamps.constFind(file.absoluteFilePath());
        if (found == stamps.constEnd())
            return false;
        if (found->first == file.size() && found->second == file.lastModified())
            return true;
        stamps.erase(found);
        return false;
    }

private:
    QMutex mutex;
    QHash<QString, std::pair<qint64, QDateTime>> stamps;
};

} // namespace

namespace settingsfile {

ReadStatus statusAfterRead(const QSettings &s, const QString &path)
{
    switch (s.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        return ReadStatus::Unreadable;
    case QSettings::FormatError:
        DamagedFiles::instance().add(path);
        return ReadStatus::Damaged;
    }
    return DamagedFiles::instance().stillDamaged(path) ? ReadStatus::Damaged : ReadStatus::Ok;
}

QString readProblem(ReadStatus status, const QString &path, const ReadTexts &texts)
{
    switch (status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Unreadable:
        return texts.unreadable.arg(path);
    case ReadStatus::Damaged:
        return texts.damaged.arg(path);
    }
    return {};
}

QString whyNotWritable(const QString &path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("it is a folder");
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("its folder %1 cannot be made").arg(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("%1 is no folder").arg(folder.filePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("it is read-only");
    if (!folder.isWritable())
        return QStringLiteral("the folder %1 is read-only").arg(folder.filePath());
    return QStringLiteral("access denied");
}

bool writable(QSettings &s, const QString &path)
{
    // isWritable() also makes the missing folders. The file is replaced, not written in place,
    // so the folder must take a new file. A write that fails leaves its changes pending in
    // QSettings' cache of the file, where every later QSettings of this process would try them
    // again; most failures are seen here instead.
    return s.isWritable() && QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

QString keepDamagedCopy(const QString &path)
{
    // Replacing it loses what is in it; a copy lets the user look.
    const QString kept = path + QStringLiteral(".damaged");
    QFile::remove(kept);
    return QFile::copy(path, kept) ? kept : QString();
}

void keepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
}

void toStandardError(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace settingsfile
