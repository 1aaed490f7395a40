#include "workflow/keslave.h"

#include "builder/wizardform.h"
#include "ui/mainwidget.h"

#include <QProgressBar>

int KeSlave::wizard()
{
    mainWindow->ProgressBar->setValue(0);
    // A closed builder cannot be shown again, so it is released on closing; one still open
    // goes with the main window whose field it writes.
    auto *form = new WizardForm(this, nullptr, "WizardWidget");
    form->setAttribute(Qt::WA_DeleteOnClose);
    keepBuilderChoice(form);
    connect(mainWindow, &QObject::destroyed, form, [form] { delete form; });
    form->show();
    return 0;
}
