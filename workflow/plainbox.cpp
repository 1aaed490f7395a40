/*
 * Shows a modal warning and returns only once the user has closed it.
 */
#include "workflow/plainbox.h"

#include <QMessageBox>

void warnPlain(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
