#pragma once

#include "workflow/core/saferename.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

// A file system that folds case in the directory at, through the seams every lookup and
// rename goes through; the test clears saferename's hooks when done.
inline void foldCaseIn(const std::string &at)
{
    const auto fold = [at](const char *name) {
        const QString wanted = QString::fromUtf8(name).toLower();
        for (const QString &entry :
             QDir(QString::fromStdString(at)).entryList(QDir::Files | QDir::Hidden))
            if (entry.toLower() == wanted)
                return entry.toStdString();
        return std::string(name);
    };
    saferename::hooks::statat = [fold](int dirFd, const char *name, struct stat *st) {
        return ::fstatat(dirFd, fold(name).c_str(), st, AT_SYMLINK_NOFOLLOW);
    };
    saferename::hooks::renameat2 = [fold](int fromDir, const char *from, int toDir, const char *to,
                                          unsigned flags) {
        struct stat st {};
        if ((flags & RENAME_NOREPLACE) &&
            ::fstatat(toDir, fold(to).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::renameat2(fromDir, fold(from).c_str(), toDir, to, flags);
    };
}
