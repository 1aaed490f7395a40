#pragma once

#include "workflow/core/presets.h"

#include <QObject>
#include <QString>

class MainWidget;
class QMenu;
class QWidget;

// The window's presets: "Save as preset…" and the "Presets" menu (apply, rename, delete). It
// reads and writes the control-string field of mainWindow; the store does the rest.
class PresetSlave : public QObject {
    Q_OBJECT
public:
    PresetSlave(MainWidget *mainWindow, QString path, QObject *parent = nullptr);

    PresetStore &store() { return presets; }
    // "Save as preset…" and the "Presets" submenu, at the end of menu.
    void addTo(QMenu *menu);

public slots:
    // Asks for a name and keeps the field's control string under it; dialogs over `over`.
    int savepreset(QWidget *over);
    // Puts the preset's control string in the field, which previews it.
    int applypreset(const QString &name);
    int renamepreset(const QString &name);
    int deletepreset(const QString &name);

private:
    // A name typed for a preset, or empty after Cancel or a name that cannot be one.
    QString askName(QWidget *over, const QString &title, const QString &start);
    bool report(QWidget *over, PresetStore::Change change, const QString &name);

    MainWidget *mainWindow;
    PresetStore presets;
};
