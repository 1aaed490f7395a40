// New texts in as many rows: the list shows them without laying every row out again, and lays
// out again when they no longer fit.
#include "ui/listbox.h"
#include "ui/namelistmodel.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

#include <memory>
#include <string>

namespace {

std::shared_ptr<NameList> rows(int n, const std::string &stem)
{
    auto list = std::make_shared<NameList>();
    for (int i = 0; i < n; ++i)
        list->push_back(stem + std::to_string(i));
    return list;
}

class Paints : public QObject {
public:
    explicit Paints(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestListBox : public QObject {
    Q_OBJECT

private slots:
    void newTextsArePainted();
    void textsWiderThanTheListScrollIt();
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
    const int before = paints.count;
    list.setRows(rows(5000, "bb"));
    QTRY_VERIFY(paints.count > before);
    QCOMPARE(list.text(0), QStringLiteral("bb0"));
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
    list.setRows(rows(50, "c"));
    QTRY_COMPARE(list.horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
