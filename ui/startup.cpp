#include "ui/startup.h"

#include "ui/mainwidget.h"
#include "workflow/core/usersettings.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QTranslator>

namespace {

QTranslator *translator = nullptr;

// The main window is the application's main widget: closing it ends the event loop even while
// another top-level window (help, builder) is still open.
class QuitOnClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QTranslator *programTranslator()
{
    return translator;
}

MainWidget *startUp(QApplication &app)
{
    // The fixed-size windows are laid out for Helvetica's widths; where the family is missing,
    // prefer a face of the same metrics (or a condensed one) to the toolkit's wider default.
    QFont::insertSubstitutions(QStringLiteral("Cronyx-Helvetica"),
                               {QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Nimbus Sans L"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    const QFont font(QStringLiteral("Cronyx-Helvetica"), 8, QFont::Normal, false);

    if (!translator)
        translator = new QTranslator;
    // Without the file the built-in texts show; that is not worth a message.
    (void)translator->load(QStringLiteral("qlt_lang.qm"), QStringLiteral("."));
    app.installTranslator(translator);

    auto *window = new MainWidget(nullptr, "mainW");
    window->slave->keepSettings(defaultUserSettingsPath());
    window->setGeometry(100, 100, 200, 120);
    // The window exists already, so the font must reach existing widgets: setFont does that.
    QApplication::setFont(font);
    window->installEventFilter(new QuitOnClose(window));
    window->resize(720, 417);
    window->show();
    return window;
}
