#pragma once

#include "workflow/core/namelist.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFont>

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
// Rows are one height and placed by arithmetic: a new set of a million rows costs no pass over
// them, and a paint asks the model only for the rows it shows.
//
// In multi-selection mode the selection is one flag per row that the view paints from, not
// Qt's selection ranges: a scattered selection of a million rows then changes in a pass over
// the flags, where ranges split and merge one by one. A click or Space toggles one row.
class ListBox : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    NameListModel *names() const { return model_; }
    int count() const;
    void clear();
    void insertItem(std::string_view bytes);
    // Shows rows (shared, not copied) with their PreviewMark and RowNote bits, none or one set
    // per row, and hands back the rows shown before for reuse (and their marks into formerMarks).
    std::shared_ptr<const NameList> setRows(std::shared_ptr<const NameList> rows,
                                            std::vector<std::uint8_t> marks = {},
                                            std::vector<std::uint8_t> *formerMarks = nullptr,
                                            std::vector<std::uint8_t> notes = {});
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
    // A row with a note: italic text in a colour of its own, apart from every mark's.
    static QFont noteFont(QFont font);
    static QColor noteColour(const QPalette &palette);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    // Every row's height: that of the first row as the delegate sizes it.
    int rowHeight() const;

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

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

public:
    void reset() override;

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
    // The vertical scroll bar counts rows: its value is the top row.
    int topRow() const;
    // Rows that fit the viewport whole, at least one.
    int wholeRows() const;
    // The row at a viewport height, which may lie outside the rows.
    long long rowAtY(int y) const;
    // Grows widest_ to the rows in view, which the horizontal scroll bar spans.
    void measureShownRows();
    mutable int rowHeight_ = 0; // 0: not known since the last reset or font change
    int widest_ = 0;
};
