// The document windows inside the main window: where new windows open, Tile
// and Cascade, the model selector's dropped list, and the mnemonics of the
// menus the main window shows.
#include "ShellFixture.h"

#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/WindowArrange.h"
#include "app/ZorvelApp.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QAction>
#include <QLineEdit>

#include <set>

namespace {

// The area's windows in the order they were opened, and their geometries.
QList<QRect> Geometries(const CMainFrame* frame)
{
    // Walking the list in creation order keeps index 0 as the first window opened, whichever
    // window is active or on top.
    QList<QRect> rects;
    for (const QMdiSubWindow* window : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        rects.append(window->geometry());
    return rects;
}

QRect AreaRect(const CMainFrame* frame)
{
    // The sub-windows sit in the viewport, so their geometries are in viewport coordinates and the
    // area to compare against starts at the origin.
    return QRect(QPoint(0, 0), frame->MdiArea()->viewport()->size());
}

// The mnemonic letter of a menu text ("S&tatus" gives 't'), or 0.
QChar Mnemonic(const QString& s)
{
    // Stopping at i + 1 < size means a trailing '&' is never read past the end. A doubled "&&" is
    // a literal ampersand and is stepped over, so "A&&B&c" skips the pair and gives 'c'.
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == u'&' && s[i + 1] != u'&')
            return s[i + 1].toLower();
        if (s[i] == u'&')
            ++i;
    }
    // A null QChar means the text has no mnemonic. In the menu-bar check, two titles without one
    // would still clash, as both insert the null character.
    return QChar();
}

}  // namespace

// Each slot builds its own fixture and application, so no window or setting carries over from one
// test to the next.
class WindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newWindowsCascadeInsideTheArea();
    void tileStacksFullWidthWindows();
    void cascadeKeepsWindowsLarge();
    void tileGrid_data();
    void tileGrid();
    void newWindowGeometry_data();
    void newWindowGeometry();
    void selectorListShowsAboutADozen();
    void toolBarsFitTheDefaultWindow();
    void mnemonicsUniqueWithinEachMenu();
};

void WindowsTest::newWindowsCascadeInsideTheArea()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText({QStringLiteral("aa")}))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // Loading one definition file opens one window, so two New Window commands leave three.
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    const QList<QRect> rects = Geometries(frame);
    QCOMPARE(rects.size(), 3);
    const QRect area = AreaRect(frame);
    // CascadeStep gives the diagonal offset between successive cascaded windows, and the test
    // expects exactly that offset from each window to the next.
    const int step = CascadeStep(frame->MdiArea());
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(area.contains(rects[i]), qPrintable(QStringLiteral("window %1 leaves the area").arg(i)));
        // A useful size: most of the area.
        QVERIFY(rects[i].width() >= area.width() * 2 / 3 && rects[i].height() >= area.height() * 2 / 3);
        if (i > 0)
            QCOMPARE(rects[i].topLeft(), rects[i - 1].topLeft() + QPoint(step, step));
    }
}

void WindowsTest::tileStacksFullWidthWindows()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText({QStringLiteral("aa")}))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    // Maximizing one window first checks that Tile also lays out a maximized window, rather than
    // leaving it covering the area.
    frame->MdiArea()->subWindowList().front()->showMaximized();
    QVERIFY(frame->OnCommand(ID_WINDOW_TILE_HORZ));
    const QList<QRect> rects = Geometries(frame);
    const QRect area = AreaRect(frame);
    // Each row must begin one pixel below the previous bottom, since QRect's bottom is top +
    // height - 1. With a 600-pixel area and three windows, the tops run 0, 200, 400 and the final
    // value is 600, so there is no gap at the foot.
    int top = 0;
    for (const QRect& r : rects) {
        QCOMPARE(r.left(), 0);
        QCOMPARE(r.width(), area.width());
        QCOMPARE(r.top(), top);
        QVERIFY(qAbs(r.height() - area.height() / 3) <= 1);
        top = r.bottom() + 1;
    }
    QCOMPARE(top, area.height());
}

void WindowsTest::cascadeKeepsWindowsLarge()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText({QStringLiteral("aa")}))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    QVERIFY(frame->OnCommand(ID_WINDOW_TILE_HORZ));
    QVERIFY(frame->OnCommand(ID_WINDOW_CASCADE));
    const QList<QRect> rects = Geometries(frame);
    const QRect area = AreaRect(frame);
    const int step = CascadeStep(frame->MdiArea());
    // Cascading two windows makes each the area less one step, so the second, offset by the step,
    // ends exactly at the area's right and bottom edges. For example, with an 800 x 600 area and a
    // step of 24, both windows are 776 x 576.
    QCOMPARE(rects[0], QRect(0, 0, area.width() - step, area.height() - step));
    QCOMPARE(rects[1], QRect(step, step, area.width() - step, area.height() - step));
}

void WindowsTest::tileGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("grid");  // columns x rows
    QTest::newRow("one") << 1 << QSize(1, 1);
    QTest::newRow("three stack") << 3 << QSize(1, 3);
    QTest::newRow("four in a square") << 4 << QSize(2, 2);
    QTest::newRow("five") << 5 << QSize(2, 3);
    // Eleven windows in 3 columns x 4 rows leave one of the twelve cells empty. The full-coverage
    // check below then requires the short row's windows to widen and share its width.
    QTest::newRow("eleven") << 11 << QSize(3, 4);
    QTest::newRow("sixteen") << 16 << QSize(4, 4);
}

// Tile with count windows: TileGrid's rows, the windows of each row sharing
// its width, the whole area covered without overlap.
void WindowsTest::tileGrid()
{
    QFETCH(int, count);
    QFETCH(QSize, grid);
    // The grid shape is checked on TileGrid alone first, then against what the Tile command
    // actually lays out.
    QCOMPARE(TileGrid(count), grid);
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText({QStringLiteral("aa")}))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    for (int i = 1; i < count; ++i)
        QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    QVERIFY(frame->OnCommand(ID_WINDOW_TILE_HORZ));
    const QList<QRect> rects = Geometries(frame);
    QCOMPARE(rects.size(), count);
    const QRect area = AreaRect(frame);
    // With every pair checked for overlap, a summed area equal to the whole area proves the
    // windows cover it without gaps.
    long long covered = 0;
    std::set<int> tops;
    for (int i = 0; i < count; ++i) {
        QVERIFY(area.contains(rects[i]));
        // Row heights may differ by one where the area's height does not divide evenly by the row
        // count.
        QVERIFY2(qAbs(rects[i].height() - area.height() / grid.height()) <= 1, qPrintable(QString::number(i)));
        QVERIFY(rects[i].width() >= area.width() / grid.width() - 1);
        tops.insert(rects[i].top());
        covered += static_cast<long long>(rects[i].width()) * rects[i].height();
        for (int j = 0; j < i; ++j)
            QVERIFY(!rects[i].intersects(rects[j]));
    }
    // Distinct top edges count the rows actually laid out.
    QCOMPARE(static_cast<int>(tops.size()), grid.height());
    QCOMPARE(covered, static_cast<long long>(area.width()) * area.height());
}

void WindowsTest::newWindowGeometry_data()
{
    QTest::addColumn<QRect>("last");  // null: no window before
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 1000, 600);
    // The first window takes three quarters of each side: 1000 * 3/4 = 750 and 600 * 3/4 = 450.
    QTest::newRow("first window") << QRect() << QRect(0, 0, 750, 450);
    QTest::newRow("one step from the last") << QRect(0, 0, 750, 450) << QRect(24, 24, 750, 450);
    // Stepping 24 from (240, 140) gives (264, 164), and 264 + 750 = 1014 exceeds the width of
    // 1000, so the window goes back to the corner.
    QTest::newRow("back to the corner when out of room") << QRect(240, 140, 750, 450)
                                                        << QRect(0, 0, 750, 450);
    // A last window outside the area, at x = -30, is not stepped from; the new one starts at the
    // corner.
    QTest::newRow("last one off the area") << QRect(-30, 10, 750, 450) << QRect(0, 0, 750, 450);
}

void WindowsTest::newWindowGeometry()
{
    QFETCH(QRect, last);
    QFETCH(QRect, expected);
    const QRect area(0, 0, 1000, 600);
    // A null rectangle in the data stands for no earlier window and is passed as nullptr. In the
    // small-area case, three quarters would give 240 x 112, yet the result is 300 x 150, with the
    // height stopped at the area's 150.
    QCOMPARE(NewWindowGeometry(area, last.isNull() ? nullptr : &last, 24), expected);
    // A small area: at least the minimum, but never beyond the area.
    QCOMPARE(NewWindowGeometry(QRect(0, 0, 320, 150), nullptr, 24), QRect(0, 0, 300, 150));
}

void WindowsTest::selectorListShowsAboutADozen()
{
    CShellFixture fixture;
    QStringList names;
    // The 45 names run "m00" to "m44", padded to two digits.
    for (int i = 0; i < 45; ++i)
        names.append(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')));
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(names))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QComboBox* box = frame->GetModelSelector();
    QCOMPARE(box->count(), 45);
    // The popup has to be exposed before the view's viewport has its real height to measure.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const int row = list->sizeHintForRow(0);
    QVERIFY(row > 0);
    // The number of rows shown is the viewport height divided by one row's height. A positive
    // scroll-bar maximum then shows that further entries lie below.
    const int shown = list->viewport()->height() / row;
    QVERIFY2(shown >= 10 && shown <= 14, qPrintable(QStringLiteral("%1 entries shown").arg(shown)));
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    box->hidePopup();
}

// At the main window's default size on a small screen (the offscreen
// screen's 800 x 600 is what 1600 x 1200 gives at QT_SCALE_FACTOR=2) every
// button and the model bar show: nothing behind the toolbar's extension.
void WindowsTest::toolBarsFitTheDefaultWindow()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText({QStringLiteral("aa")}))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // The frame must fit the offscreen screen's 800-pixel width for the fit test to mean anything.
    QVERIFY(frame->width() <= 800);
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        // Qt names a toolbar's overflow button "qt_toolbarext_button"; when it is absent or
        // hidden, every action fits in the bar.
        auto* extension = bar->findChild<QWidget*>(QStringLiteral("qt_toolbarext_button"));
        QVERIFY2(extension == nullptr || !extension->isVisible(), qPrintable(bar->objectName()));
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                QVERIFY2(bar->widgetForAction(action)->isVisible(), qPrintable(action->text()));
    }
    QVERIFY(frame->GetModelSelector()->isVisible());
    QVERIFY(frame->GetContextFilter()->isVisible());
}

// The menu bar as shown without a document window and with one: within the
// bar, and within each menu's shown items, no two texts share a mnemonic, so
// Alt and a letter always reach one command.
void WindowsTest::mnemonicsUniqueWithinEachMenu()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText({QStringLiteral("aa")}));
    // The menus are checked twice: once after a start with no arguments, which leaves no document
    // window, and once after loading the written file, which opens one.
    const QList<QStringList> starts{{}, {QStringLiteral("--load"), defs}};
    for (const QStringList& args : starts) {
        CZorvelApp app;
        QVERIFY(app.InitInstance(args));  // without arguments the dialog is cancelled
        const QList<QAction*> popups = app.GetMainFrame()->menuBar()->actions();
        QVERIFY(popups.size() >= 3);
        std::set<QChar> titles;
        for (const QAction* popup : popups) {
            // std::set::insert reports false in .second for a letter already present, which
            // identifies the clashing title.
            QVERIFY2(titles.insert(Mnemonic(popup->text())).second, qPrintable(popup->text()));
            std::set<QChar> letters;
            for (const QAction* item : popup->menu()->actions()) {
                const QChar letter = Mnemonic(item->text());
                // Hidden items are skipped because Alt and a letter cannot reach them, and items
                // without a mnemonic are skipped because they claim no letter.
                if (!item->isVisible() || letter.isNull())
                    continue;  // separators and the grayed recent-file placeholder
                QVERIFY2(letters.insert(letter).second, qPrintable(popup->text() + u' ' + item->text()));
            }
            // Each menu must give at least one shown item a mnemonic.
            QVERIFY2(!letters.empty(), qPrintable(popup->text()));
        }
    }
}

// QTEST_MAIN supplies main(), which builds the application object and runs every private slot in
// declaration order. Data functions feed the slot of the same name without the _data suffix.
QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
