#include "ui/commandline.h"
#include "ui/startup.h"

#include <QApplication>

#include <cstdio>

namespace {

QByteArrayList argumentsOf(int argc, char *argv[])
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

// Help and version need no window, nor a display to show one on.
bool answeredWithoutWindow(const CommandLine &line)
{
    if (line.action == CommandLine::Action::Help)
        std::fputs(usageText().constData(), stdout);
    else if (line.action == CommandLine::Action::Version)
        std::fputs(versionText().constData(), stdout);
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredWithoutWindow(parseCommandLine(argumentsOf(argc, argv))))
        return 0;
    readFontConfigurationAside();
    QApplication app(argc, argv);
    // The toolkit has taken its own options out; what is left is what to open, as bytes.
    const CommandLine line = parseCommandLine(argumentsOf(argc, argv));
    if (line.action == CommandLine::Action::BadOption) {
        std::fputs(badOptionText(line.badOption).constData(), stderr);
        return 2;
    }
    startUp(app, line.paths);
    return app.exec();
}
