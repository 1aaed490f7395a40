/*
 * Sorts the arguments into paths, a help or version request, or the first unknown option in a
 * single pass, and builds the texts for help, version and an unknown option.
 */
#include "ui/commandline.h"

CommandLine parseCommandLine(const QByteArrayList &arguments)
{
    CommandLine line;
    bool options = true;
    for (const QByteArray &argument : arguments) {
        if (options && argument == "--") {
            // The marker itself is dropped and only the first one counts: in "-- --" the second
            // becomes a path.
            options = false;
            continue;
        }
        // A lone "-" is a file of that name, as in most programs that take paths.
        if (!options || !argument.startsWith('-') || argument == "-") {
            line.paths.append(argument);
            continue;
        }
        // Help and version win over anything else on the line, as they do elsewhere.
        if (argument == "--help" || argument == "-h")
            return CommandLine{CommandLine::Action::Help, line.paths, {}};
        if (argument == "--version" || argument == "-v" || argument == "-V")
            return CommandLine{CommandLine::Action::Version, line.paths, {}};
        // Only the first unknown option is kept, and the loop goes on because a later help or
        // version request must still win: "-x --help" gives Help, while "-x -y" gives BadOption
        // with "-x".
        if (line.badOption.isNull())
            line.badOption = argument;
    }
    if (!line.badOption.isNull())
        line.action = CommandLine::Action::BadOption;
    return line;
}

QByteArray usageText()
{
    return "Usage: quillet [OPTION]... [PATH]...\n"
           "Rename many files in one go, in a window.\n"
           "A directory PATH is read with all its entries selected; file PATHs have their\n"
           "directory read with exactly those files selected.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "  --             end of options: every argument after it is a PATH\n"
           "\n"
           "The Qt toolkit's options, such as -platform and -style, are understood as well.\n"
           "From the shell, without a window: quillet-cli.\n";
}

QByteArray versionText()
{
    return QByteArrayLiteral("quillet " QUILLET_VERSION "\n");
}

QByteArray badOptionText(const QByteArray &option)
{
    return "quillet: unknown option " + option + "\nTry 'quillet --help' for more.\n";
}
