#pragma once

#include <QByteArrayList>

// What the window program is asked on its command line (arguments after the program's name,
// the toolkit's own options taken out):
//
//   quillet --help | -h         usage on standard output, exit 0
//   quillet --version | -v | -V the version on standard output, exit 0
//   quillet -x                  "unknown option" on standard error, exit 2
//   quillet a.txt -- -b.txt     open a.txt and -b.txt ("--" ends the options)
struct CommandLine {
    enum class Action { Open, Help, Version, BadOption };
    Action action = Action::Open;
    QByteArrayList paths;
    QByteArray badOption; // the first unknown option, for Action::BadOption
};

CommandLine parseCommandLine(const QByteArrayList &arguments);

// The texts for standard output and standard error, in English: they come before any window.
QByteArray usageText();
QByteArray versionText();
QByteArray badOptionText(const QByteArray &option);
