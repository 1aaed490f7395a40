#pragma once

class QWidget;

// Leaves a purely decorative widget (an ornament, a banner image) out of what a screen reader
// meets: its accessible interface reports it invisible and without a role, so assistive
// technology passes over it.
void markDecorative(QWidget *widget);

// Whether markDecorative was called on the widget.
bool isDecorative(const QWidget *widget);
