#pragma once

#include "workflow/core/namelist.h"

#include <QColor>
#include <QListView>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NameListModel;
class QPalette;

// A list of file-name rows with the handful of list-box operations the program uses.
// Rows hold the file system's bytes; the screen shows them decoded.
//
// In multi-selection mode the selection is one flag per row that the view paints from, not
// Qt's selection ranges: a scattered selection of a million rows then changes in a pass over
// the flags, where ranges split and merge one by one. A click or Space toggles one row.
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    NameListModel *names() const { return model_; }
    int count() const;
    void clear();
    void insertItem(std::string_view bytes);
    // Shows rows (shared, not copied) with their PreviewMark bits, none or one set per row,
    // and hands back the rows shown before for reuse.
    std::shared_ptr<const NameList> setRows(std::shared_ptr<const NameList> rows,
                                            std::vector<std::uint8_t> marks = {});
    std::string bytes(int row) const;
    QString text(int row) const;

    bool isSelected(int row) const;
    void setSelected(int row, bool on);
    // As Space does: toggles the row and says so through userToggled.
    void toggleByUser(int row);
    void selectAll(bool on);
    // One flag per row.
    std::vector<char> selectionMask() const;
    // Selects exactly the rows whose flag is set, in one selection change.
    void setSelectionMask(const std::vector<char> &mask);

    // How a marked row shows: its reasons as a tool tip (name is the row's bytes, for the
    // exact reason a name is refused), and one colour per first reason, blended into the
    // palette's base so that the text stays readable.
    static QString markText(std::uint8_t marks, std::string_view name);
    static QColor markColour(std::uint8_t marks, const QPalette &palette);

public slots:
    void invertSelection();
    void ensureCurrentVisible();

signals:
    void mouseButtonClicked(Qt::MouseButton button, int row, const QPoint &pos);
    void rightButtonClicked(int row, const QPoint &globalPos);
    // Space or a screen reader changed a row's selection (a click says so through
    // mouseButtonClicked).
    void userToggled(int row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The Menu key and Shift+F10 open the context menu at the current row.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    // New texts in rows of one height that fit the width move no row: the list repaints them
    // without laying out every row again (QListView would, one row at a time).
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

public:
    void doItemsLayout() override;

private:
    void menuFromKeyboard();
    friend class FlagDelegate;
    bool usesFlags() const { return selectionMode() == QAbstractItemView::MultiSelection; }
    void toggle(int row);
    // The row a left-button drag is over, and the state it gives the rows it passes.
    int dragRow_ = -1;
    bool dragState_ = false;

    NameListModel *model_;
    std::vector<char> flags_; // the selection in multi-selection mode
    // The first and the last row's sizes at the last layout: uniform rows take theirs from
    // one of them.
    QSize laidOutFirst_, laidOutLast_;
    QSize rowSize(int row) const;
    bool layoutHolds(const QSize &before, const QSize &now) const;
};
