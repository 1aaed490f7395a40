#include "workflow/keslave.h"

#include "ui/mainwidget.h"
#include "ui/quillet_help.h"

#include "workflow/plainbox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {

// Where the language reference is: installed beside the program (a moved prefix too), where
// it was installed, or, in the build tree, beside the program.
QString referencePath()
{
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList candidates{here + QStringLiteral("/../share/doc/quillet/control-strings.md"),
                                 QStringLiteral(QUILLET_INSTALLED_REFERENCE),
                                 here + QStringLiteral("/docs/control-strings.md")};
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

} // namespace

int KeSlave::shelp()
{
    mainWindow->ProgressBar->setValue(0);
    // Each press opens another independent window; it frees itself when closed, so pressing
    // Help all day does not pile up hidden windows.
    auto *help = new Quillet_Help(nullptr, nullptr, false, {});
    help->setObjectName(tr("help"));
    help->setAttribute(Qt::WA_DeleteOnClose);
    connect(help->ReferenceButton, &QPushButton::clicked, this, &KeSlave::openReference);
    help->show();
    return 0;
}

int KeSlave::openReference()
{
    const QString path = referencePath();
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        warnPlain(mainWindow, tr("Help"),
                  path.isEmpty() ? tr("The language reference control-strings.md is not installed.")
                                 : tr("No program opens the language reference %1.").arg(path));
    return 0;
}

int KeSlave::sabout()
{
    mainWindow->ProgressBar->setValue(0);
    QMessageBox::about(mainWindow, tr("Quillet by Kestor"),
                       tr("<h3>Quillet %1</h3>"
                          "<p>Renames many files in one go with a small control-string "
                          "language.</p>"
                          "<p>Copyright &copy; Kestor<br>"
                          "https://quillet.example.org</p>"
                          "<p>Released under the MIT License: free to use, copy, modify and "
                          "distribute, provided the copyright and licence notice are kept. It "
                          "comes without any warranty.</p>")
                           .arg(QStringLiteral(QUILLET_VERSION)));
    return 0;
}
