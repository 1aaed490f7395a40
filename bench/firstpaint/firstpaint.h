#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Milliseconds since QUILLET_BENCH_T0, nanoseconds of the system clock taken just before the
// program was started.
inline double sinceStart()
{
    const char *t0 = std::getenv("QUILLET_BENCH_T0");
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return t0 ? (now - std::atoll(t0)) / 1e6 : -1.0;
}

// Prints the time since the start until the first paint of `window` is done, after the
// times of the steps before (marks), and quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *window, QString marks = {}) : QObject(window), marks(marks)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            // Runs when the paint and the flush it belongs to are over.
            QMetaObject::invokeMethod(this, &FirstPaint::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::printf("%.3f%s\n", sinceStart(), qPrintable(marks));
        std::fflush(stdout);
        std::_Exit(0); // what comes after the first paint is not measured
    }
    QString marks;
    bool painted = false;
};
