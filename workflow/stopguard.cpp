#include "workflow/stopguard.h"

#include "ui/mainwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

StopGuard::StopGuard(MainWidget *window, std::function<void()> stop)
    : QObject(nullptr), window_(window), stop_(std::move(stop))
{
    buttonText_ = window_->RenameButton->text();
    if (stop_)
        window_->RenameButton->setText(tr("Stop"));
    qApp->installEventFilter(this);
}

StopGuard::~StopGuard()
{
    qApp->removeEventFilter(this);
    if (stop_)
        window_->RenameButton->setText(buttonText_);
}

void StopGuard::requestStop()
{
    if (requested_)
        return;
    requested_ = true;
    if (stop_)
        stop_();
}

namespace {

// A box or dialog that the work itself opens takes its input as usual.
bool insideModal(QObject *watched)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget == modal || modal->isAncestorOf(widget);
    return watched == modal->windowHandle();
}

} // namespace

bool StopGuard::overStopButton(QObject *watched, const QMouseEvent *event) const
{
    if (!stop_ || watched != window_->windowHandle())
        return false;
    QPushButton *button = window_->RenameButton;
    return button->rect().contains(button->mapFrom(window_, event->position().toPoint()));
}

bool StopGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close && insideModal(watched))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // A window passes the mouse on to the widget under it, where the guard sees it again:
        // held back here, the Stop button would never hear a click. Only that one goes on.
        if (!watched->isWidgetType())
            return !overStopButton(watched, static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            requestStop();
        return true;
    case QEvent::MouseButtonRelease:
        // The button's own click would start a rename: the guard answers it instead.
        if (watched == window_->RenameButton &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            window_->RenameButton->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint()))
            requestStop();
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    case QEvent::Close:
        // Closing the window would end the program under the running work.
        if (watched == window_) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}
