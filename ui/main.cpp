#include "ui/mainwidget.h"
#include "ui/startup.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWidget *window = startUp(app);
    // The toolkit has taken its own options out; what is left is what to open, as bytes.
    QByteArrayList paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QByteArray(argv[i]));
    if (!paths.isEmpty() && window->slave)
        window->slave->openpaths(paths);
    // Once the window shows: a run that a crash cut short asks what to do with it.
    QTimer::singleShot(0, window->slave, &KeSlave::recoverInterrupted);
    return app.exec();
}
