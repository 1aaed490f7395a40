#pragma once

#include "workflow/core/entrydirectories.h"

#include <QByteArrayList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class DirectoryView;
class KeSlave;
class ListBox;

// The renaming screen. It only builds widgets; KeSlave does the work through these members.
class MainWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr, const char *name = nullptr,
                        Qt::WindowFlags f = {});
    ~MainWidget() override;

    // The directory of each SourceList row, as file-system bytes, in row order.
    EntryDirectories entryDirectories;
    KeSlave *slave = nullptr;
    DirectoryView *dirView = nullptr;
    QPushButton *UselDirs = nullptr;
    QPushButton *AboutButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QLabel *TextLabel3 = nullptr;
    QComboBox *ControlString = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *TextLabel1 = nullptr;
    QLineEdit *FilterLineEdit = nullptr;
    ListBox *SourceList = nullptr;
    QPushButton *FilterINV = nullptr;
    QPushButton *FilterOK = nullptr;
    QToolButton *OpenDirButton = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    ListBox *TargetList = nullptr;
    QCheckBox *ShowUnsel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QCheckBox *CheckBox64 = nullptr;
    QToolButton *Wizard = nullptr;
    QLabel *PixmapLabel1 = nullptr;
    QPushButton *RenameButton = nullptr;
    QLabel *PixmapLabel2 = nullptr;
    QLabel *PixmapLabel3 = nullptr;
    QCheckBox *Recursive = nullptr;
    // How many new names are marked, or the reasons of the current marked row.
    QLabel *MarkSummary = nullptr;
    QHBoxLayout *mainLayout = nullptr;
    QVBoxLayout *leftColumn = nullptr;
    QVBoxLayout *rightColumn = nullptr;
    QHBoxLayout *topRow = nullptr;
    QHBoxLayout *controlRow = nullptr;
    QHBoxLayout *bottomRow = nullptr;
    QHBoxLayout *newNamesLayout = nullptr;
    QHBoxLayout *sourceLayout = nullptr;
    QVBoxLayout *newNamesColumn = nullptr;
    QVBoxLayout *sourceColumn = nullptr;
    QHBoxLayout *filterRow = nullptr;
    QHBoxLayout *newNamesFooter = nullptr;

protected:
    // F2 and F3 make the application font one point larger or smaller.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayouts();
    void connectSlave();
    void nameForAccessibility();
    void orderForKeyboard();
    void installShortcuts();
};
