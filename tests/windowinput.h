#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Input as the window system delivers it: to the top-level window, which passes it on to the
// widget under the pointer or with the focus. Unlike QTest::mouseClick(widget), every event
// filter on the way (the stop guard's among them) sees it as it sees a user's click.
inline void clickThroughWindow(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    const QPoint at = widget->mapTo(top, widget->rect().center());
    QTest::mouseClick(top->windowHandle(), button, {}, at);
}

inline void keyThroughWindow(QWidget *anyWidget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(anyWidget->window()->windowHandle(), key, modifiers);
}
