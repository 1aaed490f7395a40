#pragma once

class QWidget;

// Installs the interfaces below; done by the windows that need them, once.
void installAccessibility();

// Leaves a purely decorative widget (an ornament, a banner image) out of what a screen reader
// meets: its accessible interface reports it as an invisible graphic without a name, so
// assistive technology passes over it. installAccessibility also keeps a combo box's accessible
// name when one is set, where Qt's would name it by its current text.
void markDecorative(QWidget *widget);

// Whether markDecorative was called on the widget.
bool isDecorative(const QWidget *widget);
