/*
 * Connects the preset store with the menu, the dialogs and the control-string field. addTo builds
 * the menu from freshly loaded presets, and its actions call the slots by preset name. Saving and
 * renaming get their name through askName, and the outcome of a store change goes to report, which
 * turns a failure into a warning. Applying a preset only writes the field and leaves the store
 * alone.
 */
#include "workflow/presetslave.h"

#include "ui/mainwidget.h"
#include "workflow/plainbox.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include <utility>

namespace {

// A name as a menu shows it: "&" is no shortcut mark.
QString menuText(QString name)
{
    // "R&D" becomes "R&&D", which the menu draws as "R&D". Only the label is changed; the actions
    // keep the real name.
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// True only for Yes. No is the default button, so a hasty Enter neither replaces nor deletes a
// preset.
bool yes(QWidget *over, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, over);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

PresetSlave::PresetSlave(MainWidget *mainWindow, QString path, QObject *parent)
    : QObject(parent), mainWindow(mainWindow), presets(std::move(path))
{
    presets.load();
}

void PresetSlave::addTo(QMenu *menu)
{
    // Another copy of the program, or quillet-cli, may have saved some since.
    presets.load();
    QAction *save =
        menu->addAction(tr("Save as preset…"), this, [this] { savepreset(mainWindow); });
    save->setObjectName(QStringLiteral("SavePresetAction"));
    QMenu *list = menu->addMenu(tr("Presets"));
    list->setObjectName(QStringLiteral("PresetsMenu"));
    if (presets.presets().isEmpty()) {
        // A disabled entry stands in for the list, and the rename and delete menus are left out,
        // having nothing to offer.
        list->addAction(tr("No presets yet"))->setEnabled(false);
        return;
    }
    // Filled in the same loop as the list but added to it after the loop, so that both submenus
    // end up below the presets and the separator.
    QMenu *rename = new QMenu(tr("Rename preset"), list);
    rename->setObjectName(QStringLiteral("RenamePresetMenu"));
    QMenu *remove = new QMenu(tr("Delete preset"), list);
    remove->setObjectName(QStringLiteral("DeletePresetMenu"));
    for (const Preset &p : presets.presets()) {
        // The lambdas below run long after this loop and hold their own copy; a reference into the
        // store's list could dangle after the next load.
        const QString name = p.name;
        QAction *apply = list->addAction(menuText(name), this, [this, name] { applypreset(name); });
        apply->setToolTip(p.controlString);
        apply->setStatusTip(p.controlString);
        rename->addAction(menuText(name), this, [this, name] { renamepreset(name); });
        remove->addAction(menuText(name), this, [this, name] { deletepreset(name); });
    }
    // A QMenu shows no tooltips by default, so the control strings set above would stay hidden.
    list->setToolTipsVisible(true);
    list->addSeparator();
    list->addMenu(rename);
    list->addMenu(remove);
}

int PresetSlave::savepreset(QWidget *over)
{
    const QString controlString = mainWindow->ControlString->currentText();
    if (controlString.isEmpty()) {
        warnPlain(over, tr("Warning!"), tr("There is no control string to save."));
        return 0;
    }
    // Checked before the name is asked for, so nobody types a name for a string that is then
    // refused.
    if (!acceptedControlString(controlString.toStdString())) {
        warnPlain(over, tr("Warning!"), tr("There is not correct control string."));
        return 0;
    }
    const QString name = askName(over, tr("Save as preset"), QString());
    if (name.isEmpty())
        return 0;
    // Another process may have saved presets while the name dialog was open. Loading again has to
    // come before the check for an existing name, or that check would go by the older list.
    presets.load();
    if (presets.controlString(name) &&
        !yes(over, tr("Save as preset"),
             tr("A preset named \"%1\" exists. Replace its control string?").arg(name)))
        return 0;
    report(over, presets.save(name, controlString), name);
    return 0;
}

int PresetSlave::applypreset(const QString &name)
{
    // The menu may offer a name the store no longer holds; the field then keeps its text.
    const auto controlString = presets.controlString(name);
    if (controlString)
        mainWindow->ControlString->setEditText(*controlString);
    return 0;
}

int PresetSlave::renamepreset(const QString &name)
{
    const QString newName = askName(mainWindow, tr("Rename preset"), name);
    // Empty stands for Cancel as well as for a refused name. An unchanged name ends here too,
    // without a call to the store.
    if (newName.isEmpty() || newName == name)
        return 0;
    report(mainWindow, presets.rename(name, newName), newName);
    return 0;
}

int PresetSlave::deletepreset(const QString &name)
{
    if (yes(mainWindow, tr("Delete preset"), tr("Delete the preset \"%1\"?").arg(name)))
        report(mainWindow, presets.remove(name), name);
    return 0;
}

QString PresetSlave::askName(QWidget *over, const QString &title, const QString &start)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(over, title, tr("Name of the preset:"), QLineEdit::Normal, start, &ok)
            .trimmed();
    // The name is already trimmed here: " a " is kept as "a", and one made of blanks alone counts
    // as no name.
    if (!ok || name.isEmpty())
        return {};
    if (checkPresetName(name) != PresetNameProblem::None) {
        // The warning is given here, so callers just stop on an empty result and need no message
        // of their own.
        report(over, PresetStore::Change::BadName, name);
        return {};
    }
    return name;
}

// Returns true, without a dialog, for Done; each other outcome shows one warning over the given
// widget and returns false.
bool PresetSlave::report(QWidget *over, PresetStore::Change change, const QString &name)
{
    switch (change) {
    case PresetStore::Change::Done:
        return true;
    case PresetStore::Change::NameTaken:
        warnPlain(over, tr("Warning!"), tr("There is already a preset named \"%1\".").arg(name));
        break;
    case PresetStore::Change::NotFound:
        warnPlain(over, tr("Warning!"), tr("There is no preset named \"%1\" any more.").arg(name));
        break;
    case PresetStore::Change::BadName:
        warnPlain(over, tr("Warning!"),
                  tr("A preset's name cannot hold a line break, a tab or another control "
                     "character."));
        break;
    case PresetStore::Change::NotWritten:
        warnPlain(over, tr("Warning!"),
                  tr("The presets cannot be written to %1; the change is kept only until "
                     "Quillet ends.")
                      .arg(presets.path()));
        break;
    }
    return false;
}
