// A minimal Qt window, the baseline of the start-up: an application object and one top-level
// widget of the main window's size, shown; with --text it holds a label and a button, so that
// it loads a font and draws with the style as any window with words in it does.
#include "firstpaint.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("These files will be renamed:")));
        layout->addWidget(new QPushButton(QStringLiteral("Rename")));
    }
    new FirstPaint(&window);
    window.resize(720, 417);
    window.show();
    return app.exec();
}
