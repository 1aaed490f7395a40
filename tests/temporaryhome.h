#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

// Points HOME and the XDG folders at a temporary directory for the object's life, so that a
// test never reads or writes the user's settings, journal or trash. A test program that starts
// the program's windows holds one from before its first window (a static object will do).
class TemporaryHome {
public:
    TemporaryHome()
    {
        const QByteArray home = QFile::encodeName(dir.path());
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + "/.config");
        set("XDG_DATA_HOME", home + "/.local/share");
        set("XDG_STATE_HOME", home + "/.local/state");
        set("XDG_CACHE_HOME", home + "/.cache");
    }
    ~TemporaryHome()
    {
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return dir.path(); }

private:
    void set(const char *name, const QByteArray &value)
    {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                 : std::nullopt);
        qputenv(name, value);
    }

    QTemporaryDir dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved;
};
