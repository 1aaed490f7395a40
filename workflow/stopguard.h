#pragma once

#include <QObject>
#include <QString>

#include <functional>

class MainWidget;
class QMouseEvent;

// While a long piece of work runs and the event loop turns: the main window keeps painting
// but takes no other input, its Rename! button reads "Stop", and that button or Escape calls
// stop (once). The directory read uses it; so can a rename run. Without a stop function the
// window only waits: Rename! keeps its text.
//
//   StopGuard guard(window, [&] { control.stop = true; });
//   ... QEventLoop until the work is done ...
class StopGuard : public QObject {
    Q_OBJECT
public:
    StopGuard(MainWidget *window, std::function<void()> stop);
    ~StopGuard() override;

    bool stopRequested() const { return requested_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestStop();
    bool overStopButton(QObject *watched, const QMouseEvent *event) const;

    MainWidget *window_;
    std::function<void()> stop_;
    QString buttonText_;
    bool requested_ = false;
};
