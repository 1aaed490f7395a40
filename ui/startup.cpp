#include "ui/startup.h"

#include "ui/mainwidget.h"
#include "workflow/core/usersettings.h"
#include "workflow/keslave.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <functional>
#include <pthread.h>
#include <sched.h>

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

class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> then)
        : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, &AfterFirstPaint::fire);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Queued: the paint of every widget and the flush to the screen come first.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, &AfterFirstPaint::fire, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int fallbackMs = 2000;
    void fire()
    {
        if (!then_)
            return;
        parent()->removeEventFilter(this);
        const std::function<void()> then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }
    std::function<void()> then_;
};

// The style draws a group box's frame from an image file, and the first image read from a file
// opens every image plugin to ask it about the format: milliseconds of the first paint. A thread
// of the global pool, which the application waits for at its end, opens them meanwhile.
void openImagePluginsAside()
{
    QThreadPool::globalInstance()->start([] {
        QByteArray signature("\x89PNG\r\n\x1a\n");
        QBuffer bytes(&signature);
        bytes.open(QIODevice::ReadOnly);
        (void)QImageReader(&bytes, "png").canRead();
    });
}

// The raster engine hands every fill of more than about a hundred rows to the global pool and
// waits for it. In the first paint the pool would start a thread for each part of such a fill,
// each behind the painting thread on its processor; the one thread that opened the image plugins
// does them instead. Once the window is painted, or gone unpainted, the pool may grow as before.
void fillOnOneThreadUntilPainted(QWidget *window)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    static const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = [pool] { pool->setMaxThreadCount(threads); };
    afterFirstPaint(window, restore);
    QObject::connect(window, &QObject::destroyed, pool, restore);
}

// Started from a busy thread, a new thread waits behind it on its processor; allowed every other
// one, it starts at once on the least busy of them.
void keepOffThisProcessor(pthread_attr_t &attributes)
{
#ifdef __GLIBC__
    cpu_set_t elsewhere;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof elsewhere, &elsewhere) != 0)
        return;
    CPU_CLR(here, &elsewhere);
    if (CPU_COUNT(&elsewhere) > 0)
        (void)pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
#else
    (void)attributes;
#endif
}

int allowedProcessors()
{
#ifdef __GLIBC__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed);
#endif
    return 1;
}

QByteArray systemLoad()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.read(128) : QByteArray();
}

// The read of the font configuration begun before the application object, if one was. A
// program that ends before the window waits for it at its exit.
class FontConfigurationRead {
public:
    ~FontConfigurationRead() { await(); }
    void start()
    {
        if (running || !processorToSpare(allowedProcessors(), systemLoad()))
            return;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return;
        keepOffThisProcessor(attributes);
        running = pthread_create(&thread, &attributes, &FontConfigurationRead::read, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    void await()
    {
        if (running)
            pthread_join(thread, nullptr);
        running = false;
    }

private:
    static void *read(void *)
    {
        (void)FcInit();
        return nullptr;
    }
    pthread_t thread{};
    bool running = false;
};

FontConfigurationRead fontConfiguration;

} // namespace

bool processorToSpare(int processors, const QByteArray &loadavg)
{
    // "0.52 0.58 0.59 2/467 12345": the fourth field counts the running tasks, this one too.
    const QList<QByteArray> fields = loadavg.simplified().split(' ');
    const QList<QByteArray> tasks = fields.size() > 3 ? fields[3].split('/') : QList<QByteArray>();
    bool ok = false;
    const int running = tasks.size() == 2 ? tasks[0].toInt(&ok) : 0;
    return ok && running >= 1 && processors - running >= 1;
}

void readFontConfigurationAside()
{
    // Parsing the configuration files and mapping the font caches is the larger part of the
    // first text's cost; nothing the application object does needs it.
    fontConfiguration.start();
}

void awaitFontConfiguration()
{
    // Two loads of the configuration at once would only double the work.
    fontConfiguration.await();
}

void afterFirstPaint(QWidget *window, std::function<void()> then)
{
    new AfterFirstPaint(window, std::move(then));
}

QTranslator *programTranslator()
{
    return translator;
}

QStringList translationFolders()
{
    const QString here = QCoreApplication::applicationDirPath();
    // Installed beside the program (a moved prefix still works), then where it was installed,
    // then the build tree's layout, where the compiled catalogues sit beside the program.
    return {here + QStringLiteral("/../share/quillet/translations"),
            QStringLiteral(QUILLET_INSTALLED_TRANSLATIONS), here + QStringLiteral("/translations")};
}

bool loadUserLanguage(QTranslator &translator, const QLocale &locale, const QStringList &folders)
{
    for (const QString &language : locale.uiLanguages()) {
        // The built-in texts are English: a user who puts English first gets them.
        if (QLocale(language).language() == QLocale::English)
            return false;
        for (const QString &folder : folders) {
            if (translator.load(QStringLiteral("qlt_lang_") + QString(language).replace('-', '_'),
                                folder))
                return true;
        }
    }
    return false;
}

void installPluralForms()
{
    static QTranslator *plurals = [] {
        auto *english = new QTranslator;
        for (const QString &folder : translationFolders())
            if (english->load(QStringLiteral("qlt_lang_en"), folder))
                break;
        QCoreApplication::installTranslator(english);
        return english;
    }();
    (void)plurals;
}

bool loadToolkitLanguage(QTranslator &translator, const QLocale &locale, const QString &folder)
{
    for (const QString &language : locale.uiLanguages()) {
        if (QLocale(language).language() == QLocale::English)
            return false;
        if (translator.load(QStringLiteral("qtbase_") + QString(language).replace('-', '_'),
                            folder))
            return true;
    }
    return false;
}

MainWidget *startUp(QApplication &app, const QByteArrayList &paths)
{
    openImagePluginsAside();
    // Wayland compositors match the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quillet"));
    // The fixed-size windows are laid out for Helvetica's widths; where the family is missing,
    // prefer a face of the same metrics (or a condensed one) to the toolkit's wider default.
    QFont::insertSubstitutions(QStringLiteral("Cronyx-Helvetica"),
                               {QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                                QStringLiteral("Nimbus Sans L"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    // Before the window is made, so that its widgets measure with this font alone and no other
    // is loaded for them first.
    QApplication::setFont(QFont(QStringLiteral("Cronyx-Helvetica"), 8, QFont::Normal, false));

    // Under the others, so that a language's own plural forms win over the English ones.
    installPluralForms();
    // The toolkit's buttons and dialogs speak the user's language too, where Qt has it.
    static QTranslator *toolkit = new QTranslator;
    if (loadToolkitLanguage(*toolkit, QLocale::system(),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(toolkit);
    if (!translator)
        translator = new QTranslator;
    // Without the file the built-in texts show; that is not worth a message.
    if (!translator->load(QStringLiteral("qlt_lang.qm"), QStringLiteral(".")))
        (void)loadUserLanguage(*translator, QLocale::system(), translationFolders());
    app.installTranslator(translator);

    auto *window = new MainWidget(nullptr, "mainW");
    window->slave->keepSettings(defaultUserSettingsPath());
    window->setGeometry(100, 100, 200, 120);
    window->installEventFilter(new QuitOnClose(window));
    window->resize(720, 417);
    fillOnOneThreadUntilPainted(window);
    window->show();
    KeSlave *slave = window->slave;
    if (!paths.isEmpty() && slave)
        slave->openpaths(paths);
    if (slave)
        afterFirstPaint(window, [slave] {
            slave->showLastDirectory();
            slave->recoverInterrupted();
        });
    return window;
}
