#include "workflow/keslave.h"

#include "ui/mainwidget.h"
#include "workflow/presetslave.h"

#include <QFileInfo>

PresetSlave *KeSlave::presetSlave()
{
    if (!presets) {
        // Beside the settings file where there is one (a test may put it elsewhere).
        const QString path =
            settings ? QFileInfo(settings->path()).absolutePath() + QStringLiteral("/Presets.conf")
                     : defaultPresetsPath();
        presets = new PresetSlave(mainWindow, path, this);
    }
    return presets;
}

int KeSlave::savepreset()
{
    return presetSlave()->savepreset(mainWindow);
}
