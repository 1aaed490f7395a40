#pragma once

#include "workflow/core/numbering.h"
#include "workflow/core/usersettings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPoint>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Journal;
class MainWidget;
class WizardForm;
class NameList;
class PresetSlave;
class QMenu;
struct DirectoryListing;

// The logic behind the main window: it reaches every widget through mainWindow.
class KeSlave : public QObject {
    Q_OBJECT
public:
    explicit KeSlave(MainWidget *mainWindow);
    ~KeSlave() override;

    MainWidget *mainWindow;
    int directoryOpen = 0;
    // SourceList rows of the directory entries found by the last successful read.
    std::vector<int> directoryRows;
    // The marks of the preview shown before the last, which the next preview refills.
    std::vector<std::uint8_t> spareMarks;
    // The rows of the last preview, which the next one fills in place (see previewRoom).
    std::shared_ptr<NameList> previewRows;
    // Room for a preview of rows rows: the last preview's own when the target list no longer
    // shows it, or shows as many rows as are to come and nobody else holds them; else fresh.
    std::shared_ptr<NameList> previewRoom(std::size_t rows);
    // A rename run is under way; pressing Rename! (then reading "Stop") or Escape stops it.
    bool renaming = false;
    std::atomic<bool> stopRequested{false};
    // The directory opendir read last (bytes), read again after an undo.
    QByteArray openedPath;
    // The journal of rename runs, opened at the first need; null until then or when it failed.
    std::unique_ptr<Journal> journal;
    // Runs are recorded for undo; the benchmark switches this off to compare.
    bool journalRuns = true;
    // Opens the journal when it is not open; null, with the reason, when it cannot be.
    Journal *openJournal(QString &reason);
    // Ctrl+Alt+Z undoes the last rename anywhere in the main window; Ctrl+Z does too, except in
    // a text field that has typing of its own to undo.
    void installUndoShortcut();

    // From now on the history, the check boxes, the last directory and the builder's choice are
    // kept in the settings file at path; the window shows what it holds. Once, at start-up.
    void keepSettings(const QString &path);
    // Opens the tree down to the directory read last, unless a directory was read since the
    // start; start-up calls it once the window is painted, as the walk reads every folder on
    // the way.
    void showLastDirectory();
    // Null unless keepSettings ran.
    UserSettingsStore *settingsStore() const { return settings.get(); }
    // A finished run's control string goes into the stored history.
    void rememberControlString(const QString &controlString);
    void rememberDirectory(const QByteArray &path);
    // Where the directory dialog starts: the directory read last, while it is there.
    QString dialogStart() const;
    // The named presets, in a file beside the settings; made at the first need.
    PresetSlave *presetSlave();
    // The builder's "Concatenate Commands" starts as last left and is kept when changed.
    void keepBuilderChoice(WizardForm *form);
    // What the reads since the last clear found. SourceList shows its names (the same
    // buffers), so row i of SourceList is entry i: listing->names[i], its directory
    // listing->directoryOf(i), its inode listing->inodes[i], and the identity of that
    // directory when it was read, listing->readOfRow(i).device and .inode.
    std::shared_ptr<const DirectoryListing> listing;
    // A read that takes longer than this runs with the window alive and can be stopped.
    int readWaitMs = 200;
    // New names the last preview marked.
    std::size_t markedRows = 0;
    // The order of the source list and how the counter runs over it; kept in the settings.
    SortOrder sortOrder;
    Numbering numbering = Numbering::Running;
    // "Sort by", "Reverse" and "Number per directory", for the source list's menu.
    void addSortTo(QMenu *menu);
    // Puts the list in order (the selection stays with its entries); the preview follows.
    void setSortOrder(SortOrder order);
    void setNumberPerDirectory(bool on);

    // The progress bar as a status line: what the last run or undo came to, until the next
    // read or preview clears it.
    void showStatus(const QString &text, int value = 0);
    void clearStatus();
    // The marked names' count, or the reasons of the new name the keyboard is on.
    void showMarks();
    // After a run or an undo, in place of new names that are no longer to come.
    void showNothingToRename();
    // After an undo or a finish: the lists read again, the outcome on the bar.
    void afterJournalWork(const QString &outcome);
    // Once an outcome is shown: what the journal's log holds reaches its database file.
    void checkpointSoon();

public slots:
    // Reads a directory (file-system bytes; a null path does nothing) into the source list.
    int opendir(const QByteArray &path, int clear);
    int open_from_dialog();
    int shelp();
    // Opens the installed control-string reference in the desktop's viewer for it.
    int openReference();
    int sabout();
    int sfilter();
    int smodify();
    int srename();
    int wizard();
    int unseldirs();
    int popp(int row, const QPoint &globalPos);
    int selall();
    int dselall();
    int closedir();
    // Reads the directory read last again (F5); nothing when none was read.
    int reread();
    // Empties the control string's drop-down list and the stored history.
    int clearhistory();
    // Opens what the program was started with (see workflow/core/openplan.h).
    int openpaths(const QByteArrayList &paths);
    // Reverses the newest run of the journal not undone yet, after asking.
    int undoLast();
    // At start-up: a run that never finished gets its box ("Undo it", "Finish it", "Later").
    int recoverInterrupted();
    // Keeps the control string under a name the user types.
    int savepreset();

private:
    // Shows next in the source list, with its rows' directories.
    void showListing(std::shared_ptr<DirectoryListing> next);

    std::unique_ptr<UserSettingsStore> settings;
    PresetSlave *presets = nullptr; // a child of this object
};
