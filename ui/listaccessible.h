#pragma once

class ListBox;
class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader meets in a ListBox: a list whose rows are items with their name, their
// selected state (the list's own flags, which Qt's selection model does not hold), a marked
// row's reasons as its description, and a selection it can read and change. Installed once,
// for every ListBox.
QAccessibleInterface *listAccessibleFactory(const QString &className, QObject *object);

// Tells assistive technology that rows changed their selection (first..last), or, with
// first < 0, that the whole selection changed.
void notifyListSelection(ListBox *list, int first, int last);
