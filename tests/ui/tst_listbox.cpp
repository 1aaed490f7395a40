// The list places rows by arithmetic: new texts show, long ones scroll it sideways, the keys
// and the mouse reach every row of a long list, and a paint draws only the rows in view.
#include "tests/ui/paints.h"
#include "ui/listbox.h"
#include "ui/namelistmodel.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The names are the stem followed by the row number, so rows(3, "a") holds a0, a1 and a2. A number
// of 0 gives an empty list.
std::shared_ptr<NameList> rows(int n, const std::string &stem)
{
    auto list = std::make_shared<NameList>();
    for (int i = 0; i < n; ++i)
        list->push_back(stem + std::to_string(i));
    return list;
}

// Remembers the rows it painted.
class PaintedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because paint() is const. A row painted twice is stored twice, so readers must drop
    // duplicates themselves.
    mutable std::vector<int> rows;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        rows.push_back(index.row());
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Counts the rows asked for their place.
class PlacesAsked : public ListBox {
public:
    // Counts calls, not different rows: the same row asked for twice adds two.
    mutable int asked = 0;
    QRect visualRect(const QModelIndex &index) const override
    {
        ++asked;
        return ListBox::visualRect(index);
    }
};

// The key goes to the window, and Qt hands it to the widget with the focus. The list must be shown
// before this, as a widget that was never shown has no window handle.
void press(ListBox &list, Qt::Key key)
{
    QTest::keyClick(list.windowHandle(), key);
}

// The whole rectangle of the row must lie inside the viewport; a row cut off at an edge does not
// count.
bool shows(const ListBox &list, int row)
{
    return list.viewport()->rect().contains(list.visualRect(list.names()->index(row)));
}

} // namespace

// Qt Test runs each private slot as a test. Each one builds its own list, so none depends on
// another having run.
class TestListBox : public QObject {
    Q_OBJECT

private slots:
    void newTextsArePainted();
    void textsWiderThanTheListScrollIt();
    void keysAndClicksReachEveryRow();
    void aPaintDrawsOnlyTheRowsInView();
};

void TestListBox::newTextsArePainted()
{
    ListBox list;
    list.resize(300, 200);
    list.setRows(rows(5000, "a"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Paints paints(list.viewport());
    QTest::qWait(20);
    // Read after the wait, so that the paints caused by showing the window are not taken for the
    // one setRows() must cause.
    const int before = paints.count;
    list.setRows(rows(5000, "bb"));
    QTRY_VERIFY(paints.count > before);
    QCOMPARE(list.text(0), QStringLiteral("bb0"));
    // Rows have one height and the list is not scrolled, so row 3 starts at three times the top of
    // row 1.
    QCOMPARE(list.visualRect(list.names()->index(3)).top(),
             3 * list.visualRect(list.names()->index(1)).top());
    QCOMPARE(list.indexAt(list.visualRect(list.names()->index(4)).center()).row(), 4);
}

void TestListBox::textsWiderThanTheListScrollIt()
{
    ListBox list;
    list.resize(300, 200);
    list.setRows(rows(50, "a"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_COMPARE(list.horizontalScrollBar()->maximum(), 0);
    list.setRows(rows(50, std::string(200, 'w')));
    QTRY_VERIFY(list.horizontalScrollBar()->maximum() > 0);
    // Short texts again must take the range back to 0: the width may not be the widest ever seen.
    list.setRows(rows(50, "c"));
    QTRY_COMPARE(list.horizontalScrollBar()->maximum(), 0);
}

void TestListBox::keysAndClicksReachEveryRow()
{
    constexpr int n = 200000;
    ListBox list;
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.resize(300, 200);
    list.setRows(rows(n, "row"));
    list.show();
    QApplication::setActiveWindow(&list);
    QVERIFY(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    list.setCurrentIndex(list.names()->index(0));
    // Whole rows only, as the division drops a row partly in view: a viewport 196 high with rows
    // of 16 gives 12.
    const int page = list.viewport()->height() / list.rowHeight();
    QVERIFY(page > 1);

    press(list, Qt::Key_End);
    QCOMPARE(list.currentIndex().row(), n - 1);
    QVERIFY(shows(list, n - 1));
    press(list, Qt::Key_PageUp);
    // With a page of 12, Page Up goes from row 199999 to 199987, and Down then gives 199988, which
    // is n - page.
    QCOMPARE(list.currentIndex().row(), n - 1 - page);
    QVERIFY(shows(list, n - 1 - page));
    press(list, Qt::Key_Down);
    QCOMPARE(list.currentIndex().row(), n - page);

    // A click on the third row in view selects that one row.
    const int third = list.indexAt(QPoint(1, 1)).row() + 2;
    const QRect at = list.visualRect(list.names()->index(third));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(list.currentIndex().row(), third);
    QVERIFY(list.isSelected(third));
    QCOMPARE(list.selectionMask()[size_t(third)], 1);
    QCOMPARE(list.indexAt(at.center()).row(), third);
    // Below the last row there is none.
    list.scrollToBottom();
    const QRect last = list.visualRect(list.names()->index(n - 1));
    QCOMPARE(list.indexAt(last.center()).row(), n - 1);
    QVERIFY(!list.indexAt(last.center() + QPoint(0, list.rowHeight())).isValid());

    press(list, Qt::Key_Home);
    QCOMPARE(list.currentIndex().row(), 0);
    QCOMPARE(list.visualRect(list.names()->index(0)).top(), 0);
}

void TestListBox::aPaintDrawsOnlyTheRowsInView()
{
    constexpr int n = 200000;
    ListBox list;
    // The list is the parent and deletes the delegate; setItemDelegate() does not take ownership.
    auto *painted = new PaintedRows(&list);
    list.setItemDelegate(painted);
    list.resize(300, 200);
    list.setRows(rows(n, "row"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // One more than the whole rows that fit, for a row cut off at the bottom.
    const int inView = list.viewport()->height() / list.rowHeight() + 1;
    // Lets earlier paints finish, forgets them, runs the given step and repaints at once. What
    // comes back is sorted and without duplicates, which the front and back checks below rely on.
    const auto paintedAfter = [&](auto act) {
        QTest::qWait(10);
        painted->rows.clear();
        act();
        list.viewport()->repaint();
        std::vector<int> seen = painted->rows;
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        return seen;
    };
    // New texts in as many rows: no row out of view is asked for its place.
    PlacesAsked places;
    places.resize(300, 200);
    places.setRows(rows(n, "a"));
    places.show();
    QVERIFY(QTest::qWaitForWindowExposed(&places));
    QTest::qWait(10);
    places.asked = 0;
    places.setRows(rows(n, "b"));
    places.viewport()->repaint();
    QCoreApplication::processEvents();
    // With 13 rows in view the limit is 130 calls, while a view that asked for each row would make
    // 200000.
    QVERIFY2(places.asked < 10 * inView, qPrintable(QString::number(places.asked)));

    const std::vector<int> first = paintedAfter([] {});
    QVERIFY(!first.empty());
    QCOMPARE(first.front(), 0);
    QVERIFY(int(first.size()) <= inView);

    // Another number of rows, then a scroll to the middle: still only what shows.
    const std::vector<int> middle = paintedAfter([&] {
        list.setRows(rows(n + 1, "other"));
        list.scrollTo(list.names()->index(n / 2), QAbstractItemView::PositionAtTop);
    });
    QVERIFY(!middle.empty());
    QCOMPARE(middle.front(), n / 2);
    QVERIFY(int(middle.size()) <= inView);
    // The rows are sorted and differ, so this holds only if there is no gap: 12 rows from 100000
    // must end at 100011.
    QCOMPARE(middle.back(), middle.front() + int(middle.size()) - 1);
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
