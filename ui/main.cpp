#include "ui/mainwidget.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto *window = new MainWidget(nullptr, "mainW");
    window->show();
    return app.exec();
}
