#include "workflow/keslave.h"

#include "builder/wizardform.h"
#include "ui/directoryview.h"
#include "ui/mainwidget.h"
#include "workflow/core/usersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

#include <cstdio>

void KeSlave::keepSettings(const QString &path)
{
    if (settings)
        return;
    if (path.isEmpty()) {
        std::fprintf(stderr, "Quillet: no folder for the settings; nothing is kept\n");
        return;
    }
    settings = std::make_unique<UserSettingsStore>(path);
    settings->load();
    const UserSettings &kept = settings->settings();
    MainWidget *w = mainWindow;

    // Below the empty item, which stays current: nothing is previewed until the user picks.
    for (const QString &controlString : kept.history)
        w->ControlString->addItem(controlString);
    w->Recursive->setChecked(kept.recursive);
    w->ShowUnsel->setChecked(kept.showUnselected);
    w->CheckBox64->setChecked(kept.warnLongNames);
    sortOrder = kept.sort;
    numbering = kept.numberPerDirectory ? Numbering::PerDirectory : Numbering::Running;

    connect(w->Recursive, &QCheckBox::toggled, this,
            [this](bool on) { settings->change([on](UserSettings &s) { s.recursive = on; }); });
    connect(w->ShowUnsel, &QCheckBox::toggled, this, [this](bool on) {
        settings->change([on](UserSettings &s) { s.showUnselected = on; });
    });
    connect(w->CheckBox64, &QCheckBox::toggled, this,
            [this](bool on) { settings->change([on](UserSettings &s) { s.warnLongNames = on; }); });
}

void KeSlave::showLastDirectory()
{
    // A read since the start put the tree where it came from.
    if (!settings || directoryOpen)
        return;
    const QByteArray &last = settings->settings().lastDirectory;
    if (last.isEmpty())
        return;
    // Shown, not read: a big directory would slow every start. The walk starts in the first
    // root, so that one opens first.
    if (QTreeWidgetItem *root = mainWindow->dirView->topLevelItem(0))
        root->setExpanded(true);
    mainWindow->dirView->setDir(last);
}

void KeSlave::rememberControlString(const QString &controlString)
{
    if (settings)
        settings->addControlString(controlString);
}

void KeSlave::rememberDirectory(const QByteArray &path)
{
    if (settings)
        settings->change([&path](UserSettings &s) { s.lastDirectory = path; });
}

QString KeSlave::dialogStart() const
{
    if (!settings)
        return {};
    const QString directory = QFile::decodeName(settings->settings().lastDirectory);
    return !directory.isEmpty() && QFileInfo(directory).isDir() ? directory : QString();
}

void KeSlave::keepBuilderChoice(WizardForm *form)
{
    if (!settings)
        return;
    form->ConcatenateCommands->setChecked(settings->settings().concatenate);
    connect(form->ConcatenateCommands, &QCheckBox::toggled, this,
            [this](bool on) { settings->change([on](UserSettings &s) { s.concatenate = on; }); });
}

int KeSlave::clearhistory()
{
    QComboBox *field = mainWindow->ControlString;
    const QString text = field->currentText();
    {
        // The edit text ends as it began, so the preview has nothing to follow.
        const QSignalBlocker quiet(field);
        field->clear();
        field->addItem(QString());
        field->setEditText(text);
    }
    if (settings)
        settings->clearHistory();
    return 0;
}
