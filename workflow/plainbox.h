#pragma once

#include <QString>

class QWidget;

// A warning box with one OK button whose text is never read as rich text: file names may
// hold "<" and "&".
void warnPlain(QWidget *parent, const QString &title, const QString &text);
