#include "workflow/keslave.h"

#include "engine/controlstringengine.h"
#include "ui/listbox.h"
#include "ui/mainwidget.h"
#include "workflow/core/displayname.h"
#include "workflow/core/renamerun.h"
#include "workflow/question.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>

#include <algorithm>

namespace {

QString shown(const std::string &bytes)
{
    return displayName(bytes);
}

} // namespace

int KeSlave::srename()
{
    if (!directoryOpen)
        return 0;
    MainWidget *w = mainWindow;
    const QString controlText = w->ControlString->currentText();
    const QByteArray controlString = controlText.toUtf8();
    ControlStringEngine engine;
    engine.load(std::string_view(controlString.constData(), size_t(controlString.size())));
    if (smodify() == 1)
        return 0;

    QProgressBar *bar = w->ProgressBar;
    bar->setTextVisible(true);
    const int total = w->SourceList->count();
    // A range of 0..0 would make the bar a busy indicator.
    bar->setRange(0, std::max(total, 1));
    const std::vector<char> selected = w->SourceList->selectionMask();
    const bool warnLong = w->CheckBox64->isChecked();

    RenameRun run;
    run.rowSelected = [&](int row) { return selected[size_t(row)] != 0; };
    run.rowName = [&](int row) { return w->SourceList->bytes(row); };
    run.rowDirectory = [&](int row) { return w->entryDirectories.at(row).toStdString(); };
    run.newName = [&](const std::string &name, const std::string &oldPath, int counter) {
        RenameRun::NewName next;
        next.name = engine.apply(name, oldPath, counter);
        next.failed = engine.failed();
        return next;
    };
    run.ask = [](const std::string &newPath, const std::string &newName) {
        Question dialog(nullptr, " ", true);
        dialog.setConflict(QByteArray::fromStdString(newPath), QByteArray::fromStdString(newName));
        dialog.exec();
        RenameAnswer reply;
        reply.temporary = dialog.temporary;
        reply.action = dialog.action;
        reply.forAll = dialog.forAll;
        if (dialog.action == 3)
            reply.otherName = dialog.otherNameBytes().toStdString();
        return reply;
    };
    if (warnLong)
        run.warnLongName = [&] {
            QMessageBox::warning(w, tr("Warning!"),
                                 tr("There is more than 64 char. long new filename!"));
        };
    run.entryDone = [bar](int row) { bar->setValue(row); };

    switch (run.run(total)) {
    case RenameRun::End::Completed:
        w->SourceList->clear();
        bar->setValue(total);
        directoryOpen = 0;
        w->ControlString->insertItem(0, controlText);
        rememberControlString(controlText);
        w->ControlString->setEditText(QString());
        break;
    case RenameRun::End::Aborted:
        w->SourceList->clear();
        bar->setValue(total);
        break;
    case RenameRun::End::Failed: {
        const RenameFailure &failure = run.failure;
        QString second;
        QString reason;
        switch (failure.problem) {
        case NameProblem::None:
            second = failure.throughTemporary ? QString::fromLatin1(RenameRun::temporaryName.data(),
                                                                    RenameRun::temporaryName.size())
                                              : shown(failure.oldPath);
            reason = shown(saferename::describe(failure.outcome));
            break;
        case NameProblem::Empty:
            second = tr("%1: the new name is empty").arg(shown(failure.oldPath));
            break;
        case NameProblem::Dot:
            second = tr("%1: \".\" and \"..\" are no file names").arg(shown(failure.oldPath));
            break;
        case NameProblem::Slash:
            second = tr("%1: the new name contains \"/\"").arg(shown(failure.oldPath));
            break;
        case NameProblem::NulByte:
            second = tr("%1: the new name contains a NUL byte").arg(shown(failure.oldPath));
            break;
        case NameProblem::TooLong:
            second = tr("%1: the new name is longer than %2 bytes")
                         .arg(shown(failure.oldPath), QString::number(maxNameBytes));
            break;
        }
        QString text = QStringLiteral("%1\n%2,\n%3")
                           .arg(tr("I coudn't rename the file:"), second, shown(failure.newPath));
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        if (!failure.leftAt.empty())
            text += QLatin1Char('\n') + tr("The file is now named %1").arg(shown(failure.leftAt));
        QMessageBox::warning(w, tr("Error"), text);
        break;
    }
    case RenameRun::End::EngineFailed:
        break;
    }
    return 0;
}
