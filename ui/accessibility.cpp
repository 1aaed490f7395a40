#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace {

const char decorativeProperty[] = "quilletDecorative";

// A graphic, not a role-less ("invalid") element, that is passed over as hidden.
class DecorativeInterface : public QAccessibleWidget {
public:
    explicit DecorativeInterface(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic)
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

// Qt's own combo box interface calls a combo box by its current text on this platform, so a
// typed control string would become the field's name. This one keeps the name given and
// reports the text as the value.
class NamedComboInterface : public QAccessibleWidget {
public:
    explicit NamedComboInterface(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentTextChanged(QString)"));
    }
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        const QString text = QAccessibleWidget::text(t);
        // Unnamed and without a label, it is called by what it shows, as Qt's own would be.
        return t == QAccessible::Name && text.isEmpty() ? combo()->currentText() : text;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *decorativeFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (isDecorative(widget))
        return new DecorativeInterface(widget);
    // Asked as the widget is made, before it has its name: the name is looked up when read.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return new NamedComboInterface(combo);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Once, and after the application object: the factory installed last is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    (void)installed;
}

void markDecorative(QWidget *widget)
{
    installAccessibility();
    widget->setProperty(decorativeProperty, true);
}

bool isDecorative(const QWidget *widget)
{
    return widget->property(decorativeProperty).toBool();
}
