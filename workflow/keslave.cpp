// STUB: the main-window work replaces these bodies.
#include "workflow/keslave.h"

#include "ui/mainwidget.h"

KeSlave::KeSlave(MainWidget *window) : QObject(nullptr), mainWindow(window) {}

int KeSlave::opendir(const QByteArray &, int) { return 0; }
int KeSlave::open_from_dialog() { return 0; }
int KeSlave::sfilter() { return 0; }
int KeSlave::smodify() { return 0; }
int KeSlave::unseldirs() { return 0; }
int KeSlave::popp(int, const QPoint &) { return 0; }
int KeSlave::selall() { return 0; }
int KeSlave::dselall() { return 0; }
int KeSlave::closedir() { return 0; }
