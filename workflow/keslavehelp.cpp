#include "workflow/keslave.h"

#include "ui/mainwidget.h"
#include "ui/quillet_help.h"

#include <QMessageBox>
#include <QProgressBar>

int KeSlave::shelp()
{
    mainWindow->ProgressBar->setValue(0);
    // Each press opens another independent window; it frees itself when closed, so pressing
    // Help all day does not pile up hidden windows.
    auto *help = new Quillet_Help(nullptr, nullptr, false, {});
    help->setObjectName(tr("help"));
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->show();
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
