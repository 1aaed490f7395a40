#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

const char decorativeProperty[] = "quilletDecorative";

class DecorativeInterface : public QAccessibleWidget {
public:
    explicit DecorativeInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface *decorativeFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && isDecorative(widget) ? new DecorativeInterface(widget) : nullptr;
}

} // namespace

void markDecorative(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(decorativeProperty, true);
}

bool isDecorative(const QWidget *widget)
{
    return widget->property(decorativeProperty).toBool();
}
