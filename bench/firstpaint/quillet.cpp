// The program's own start, as its main() does it, until the main window's first paint.
#include "firstpaint.h"

#include "ui/commandline.h"
#include "ui/mainwidget.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    readFontConfigurationAside();
    QApplication app(argc, argv);
    const double application = sinceStart();
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const CommandLine line = parseCommandLine(arguments);
    MainWidget *window = startUp(app, line.paths);
    const double shown = sinceStart();
    new FirstPaint(window, QStringLiteral(" application %1 window %2").arg(application).arg(shown));
    return app.exec();
}
