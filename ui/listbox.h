#pragma once

#include <QListView>

#include <string>
#include <vector>

class NameListModel;

// A list of file-name rows with the handful of list-box operations the program uses.
// Rows hold the file system's bytes; the screen shows them decoded.
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    NameListModel *names() const { return model_; }
    int count() const;
    void clear();
    void insertItem(std::string bytes);
    void setItems(std::vector<std::string> rows);
    // Shows the new rows and hands the old ones back for reuse.
    void swapItems(std::vector<std::string> &rows);
    const std::string &bytes(int row) const;
    QString text(int row) const;

    bool isSelected(int row) const;
    void setSelected(int row, bool on);
    void selectAll(bool on);
    // One flag per row, from the selection ranges in one pass.
    std::vector<char> selectionMask() const;
    // Selects exactly the rows whose flag is set, in one selection change.
    void setSelectionMask(const std::vector<char> &mask);

public slots:
    void invertSelection();
    void ensureCurrentVisible();

signals:
    void mouseButtonClicked(Qt::MouseButton button, int row, const QPoint &pos);
    void rightButtonClicked(int row, const QPoint &globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The Menu key and Shift+F10 open the context menu at the current row.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void menuFromKeyboard();

    NameListModel *model_;
};
