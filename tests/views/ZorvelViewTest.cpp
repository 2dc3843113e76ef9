// The model view: page settings, the grid-size commands with their exact
// single-precision factors, colours and Show Means per view, the link to the
// model selector, the document-wide redraw, and printing with the images.
#include "TestLook.h"

#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"
#include "views/GridWorker.h"
#include "views/ModelSelectorHost.h"
#include "views/ZorvelView.h"

#include <QAction>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <utility>
#include <optional>
#include <vector>

namespace {

// A model view that counts its drawings.
class CTestModelView : public CZorvelView {
public:
    void OnDraw(CDC* dc) override
    {
        ++m_draws;
        CZorvelView::OnDraw(dc);
    }
    int m_draws = 0;
};

// Records what the views report to the selector.
class CRecordingHost : public CModelSelectorHost {
public:
    void RefillModelSelector(CZorvelView* view) override { m_calls.push_back(view); }
    std::vector<CZorvelView*> m_calls;
};

void ShowView(CZorvelView& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

// One paint of the whole client area onto an image.
QImage PaintClient(CZorvelView& view)
{
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    view.OnPaint(&painter, CRect{0, 0, image.width(), image.height()});
    painter.end();
    return image;
}

// The view printed onto an image of extent.
QImage PrintPage(CZorvelView& view, CSize extent)
{
    QImage printed(extent.cx, extent.cy, QImage::Format_RGB32);
    printed.fill(Qt::magenta);
    {
        CDC dc(&printed);
        CPrintInfo info;
        info.m_rectDraw = CRect{0, 0, extent.cx, extent.cy};
        view.OnPrint(&dc, &info);
    }
    return printed;
}

// The state images' colours: the ramp band and the separator lines are the
// only coloured pixels of a page (red and green over blue).
bool IsImageColour(QRgb p)
{
    return qRed(p) > qBlue(p) + 60 && qGreen(p) > qBlue(p) + 30;
}

}  // namespace

class ZorvelViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsAndInitialUpdate();
    void scrollSizesFollowThePage_data();
    void scrollSizesFollowThePage();
    void scrollPositionClampedAcrossScaling();
    void scrolledViewShowsThatPartOfThePage_data();
    void scrolledViewShowsThatPartOfThePage();
    void refusedGridsShowTitleAndReason();
    void scrollingDrawsFromKeptGrids_data();
    void scrollingDrawsFromKeptGrids();
    void longGridsComeFromAnotherThread();
    void gridSizeSequences_data();
    void gridSizeSequences();
    void stretchBelow21GrowsByOne();
    void scaleWithoutStates();
    void invertTwiceRestoresColours();
    void showMeansTogglesCheckAndPicture();
    void viewsShareGridSizeOnly();
    void otherViewRedrawsAfterStretch();
    void drawsItsOwnModel();
    void activationReportsToSelectorHost();
    void printedPageMatchesScreen();
    void differenceFromTheLinkedSet();
    void printToPdfHoldsImages();
    void printedLinesAndTextStayVector();

private:
    CTestLookDocument* NewDocument(std::initializer_list<TestModel> models);
    std::vector<std::unique_ptr<CTestLookDocument>> m_docs;
};

CTestLookDocument* ZorvelViewTest::NewDocument(std::initializer_list<TestModel> models)
{
    m_docs.push_back(std::make_unique<CTestLookDocument>());
    FillLook(m_docs.back()->m_look, models);
    return m_docs.back().get();
}

void ZorvelViewTest::defaultsAndInitialUpdate()
{
    CZorvelView view;
    QCOMPARE(view.m_dimWidth, 30);
    QCOMPARE(view.m_groupCount, 3);
    QCOMPARE(view.m_selModel, 0);
    QCOMPARE(view.m_textColor, COLORREF(0xffffff));
    QCOMPARE(view.m_backColor, COLORREF(0));
    QVERIFY(!view.m_inverted);
    QVERIFY(view.m_showMeans);

    // Without a document there is no page: no bars.
    ShowView(view, 300, 200);
    view.OnInitialUpdate();
    QCOMPARE(view.GetTotalSize(), (CSize{0, 0}));
    QVERIFY(!view.HasScrollBar(Qt::Horizontal));
    QVERIFY(!view.HasScrollBar(Qt::Vertical));
}

// A page of S states at grid size G: "0000000" (49 pixels) of labels, then
// per state 13 strips of 30 pixels and a 10-pixel ramp band; the title's 17
// rows, three groups G + 5 apart, and the last separator line.
CSize ExpectedExtent(int states, int gridSize)
{
    return CSize{49 + states * 400, 17 + 2 * (gridSize + 5) + gridSize + 1};
}

void ZorvelViewTest::scrollSizesFollowThePage_data()
{
    QTest::addColumn<int>("gridSize");
    QTest::newRow("default 256") << 256;
    QTest::newRow("condenced to 11") << 11;
    QTest::newRow("stretched to 1000") << 1000;
    QTest::newRow("finer than the 32767 bar limit") << 12000;
}

void ZorvelViewTest::scrollSizesFollowThePage()
{
    QFETCH(int, gridSize);
    CTestLookDocument* doc = NewDocument({{"aa", 3}, {"word", 16}});
    doc->m_look.m_gridSize = gridSize;
    QCOMPARE(doc->m_look.ComputeGrid(), 0);
    CZorvelView view;
    view.m_annotations = false;  // the bare page's geometry
    doc->AddView(&view);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    QCOMPARE(view.GetTotalSize(), ExpectedExtent(3, gridSize));
    QCOMPARE(view.GetTotalSize(), view.PageExtent());
    QVERIFY(view.HasScrollBar(Qt::Horizontal));
    QCOMPARE(view.HasScrollBar(Qt::Vertical), ExpectedExtent(3, gridSize).cy > 400 - 20);
    // Page steps of the client area, line steps of a strip and 20 pixels.
    QCOMPARE(view.GetPageSize().cx, view.viewport()->width());
    QCOMPARE(view.GetLineSize(), (CSize{30, 20}));

    // Renewed for a new grid size (in every view of the document) and for
    // another model.
    view.OnViewStretch();
    const int stretched = doc->m_look.m_gridSize;
    QCOMPARE(view.GetTotalSize(), ExpectedExtent(3, stretched));
    view.SelectModel(1);
    QCOMPARE(view.GetTotalSize(), ExpectedExtent(16, stretched));
    const CSize dev = view.GetTotalDeviceSize();
    QCOMPARE(dev.cy, std::min(ExpectedExtent(16, stretched).cy, 32767));
    // The bars' ends show the page's ends, also where the page is longer
    // than the bars count.
    QVERIFY(view.OnScroll(SB_BOTTOM | (SB_BOTTOM << 8), 0));
    const QSize client = view.viewport()->size();
    QCOMPARE(view.PagePosition(), (CPoint{ExpectedExtent(16, stretched).cx - client.width(),
                                          std::max(0, ExpectedExtent(16, stretched).cy - client.height())}));
    QVERIFY(view.OnScroll(SB_TOP | (SB_TOP << 8), 0));
    QCOMPARE(view.PagePosition(), (CPoint{0, 0}));
}

void ZorvelViewTest::scrollPositionClampedAcrossScaling()
{
    CTestLookDocument* doc = NewDocument({{"aa", 3}});
    CZorvelView view;
    view.m_annotations = false;  // the bare page's geometry
    doc->AddView(&view);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    const int clientHeight = view.viewport()->height();
    QVERIFY(view.OnScroll(SB_BOTTOM | (SB_BOTTOM << 8), 0));
    const CPoint bottom = view.GetScrollPosition();
    QCOMPARE(bottom.y, ExpectedExtent(3, 256).cy - clientHeight);
    QVERIFY(bottom.x > 0);

    // Stretch keeps the position (the page grew under it).
    view.OnViewStretch();
    QCOMPARE(view.GetScrollPosition(), bottom);
    // Condense shrinks the page under the position: it is clamped to the
    // new bottom, the horizontal one stays.
    for (int i = 0; i < 6; ++i)
        view.OnViewCondense();
    const int g = doc->m_look.m_gridSize;
    QCOMPARE(view.GetScrollPosition(), (CPoint{bottom.x, ExpectedExtent(3, g).cy - clientHeight}));
    // A page that fits the client area goes back to the top.
    doc->m_look.m_gridSize = 20;
    QCOMPARE(doc->m_look.ComputeGrid(), 0);
    view.OnViewCondense();
    QVERIFY(ExpectedExtent(3, doc->m_look.m_gridSize).cy < clientHeight);
    // Without the vertical bar the client is wider: x is clamped too.
    QVERIFY(!view.HasScrollBar(Qt::Vertical));
    QCOMPARE(view.GetScrollPosition(), (CPoint{view.horizontalScrollBar()->maximum(), 0}));
    QCOMPARE(view.horizontalScrollBar()->maximum(), ExpectedExtent(3, 19).cx - view.viewport()->width());
}

// The page drawn whole onto its own surface, as printing and export draw it.
QImage WholePage(CZorvelView& view)
{
    CHMMLook* look = view.GetLook();
    const CSize extent = view.PageExtent();
    CDIBSurface page;
    if (!page.Create(extent.cx, extent.cy, nullptr, 32))
        return {};
    CHmmProbPainter painter;
    DrawPage(*look, view, painter, &page, page.GetMemDC(), CRect{0, 0, extent.cx, extent.cy});
    page.GetMemDC()->Flush();
    QImage image(extent.cx, extent.cy, QImage::Format_RGB32);
    QPainter target(&image);
    page.BlitTo(&target, 0, 0, extent.cx, extent.cy, 0, 0);
    return image;
}

void ZorvelViewTest::scrolledViewShowsThatPartOfThePage_data()
{
    QTest::addColumn<int>("states");
    QTest::addColumn<QPoint>("position");  // -1: the scroll limit
    QTest::newRow("three states, middle") << 3 << QPoint(217, 131);
    QTest::newRow("three states, bottom right") << 3 << QPoint(-1, -1);
    // Wider than the shared surface: the last states lie beyond its edge
    // on the page but are drawn into it at the scroll position.
    QTest::newRow("sixteen states, right edge") << 16 << QPoint(-1, 0);
    QTest::newRow("sixteen states, state 9") << 16 << QPoint(49 + 8 * 400 + 5, 40);
}

void ZorvelViewTest::scrolledViewShowsThatPartOfThePage()
{
    QFETCH(int, states);
    QFETCH(QPoint, position);
    CTestLookDocument* doc = NewDocument({{"aa", states}});
    CTestModelView view;
    doc->AddView(&view);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    const CPoint target{position.x() < 0 ? view.horizontalScrollBar()->maximum() : position.x(),
                        position.y() < 0 ? view.verticalScrollBar()->maximum() : position.y()};
    view.ScrollToDevicePosition(target);
    QCOMPARE(view.GetScrollPosition(), target);
    const QImage shown = PaintClient(view);
    const QImage page = WholePage(view);
    QCOMPARE(shown, page.copy(target.x, target.y, shown.width(), shown.height()));
}

// Whether row y of image has a pixel other than black (text on the page).
bool RowHasText(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != qRgb(0, 0, 0))
            return true;
    return false;
}

void ZorvelViewTest::scrollingDrawsFromKeptGrids_data()
{
    QTest::addColumn<int>("states");
    QTest::addColumn<int>("gridSize");
    QTest::newRow("three states at 256") << 3 << 256;
    QTest::newRow("five states at 1031") << 5 << 1031;
}

void ZorvelViewTest::scrollingDrawsFromKeptGrids()
{
    QFETCH(int, states);
    QFETCH(int, gridSize);
    CTestLookDocument* doc = NewDocument({{"aa", states}});
    doc->m_look.m_gridSize = gridSize;
    CTestModelView view;
    doc->AddView(&view);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    PaintClient(view);
    const float* kept = doc->m_look.m_grids[0].GetData();
    // The same page from grids computed afresh in a document of its own.
    CTestLookDocument* fresh = NewDocument({{"aa", states}});
    fresh->m_look.m_gridSize = gridSize;
    CZorvelView freshView;
    fresh->AddView(&freshView);
    fresh->m_look.ForgetGrids();
    const QImage page = WholePage(freshView);
    const int right = view.horizontalScrollBar()->maximum();
    const int bottom = view.verticalScrollBar()->maximum();
    for (const CPoint target : {CPoint{0, 20}, CPoint{right / 2, bottom / 3}, CPoint{right, bottom}, CPoint{0, 0}}) {
        view.ScrollToDevicePosition(target);
        const int draws = view.m_draws;
        const QImage shown = PaintClient(view);
        QCOMPARE(view.m_draws, draws + 1);
        QCOMPARE(doc->m_look.m_grids[0].GetData(), kept);
        QVERIFY(doc->m_look.GridsCurrent());
        QCOMPARE(shown, page.copy(target.x, target.y, shown.width(), shown.height()));
    }
}

// Records the status tips a widget sends up.
class CTipRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            m_tips.append(static_cast<QStatusTipEvent*>(event)->tip());
        return false;
    }
    QStringList m_tips;
};

void ZorvelViewTest::longGridsComeFromAnotherThread()
{
    // Every grid counts as long here.
    const double threshold = std::exchange(CGridWorker::s_backgroundEvaluations, 0.0);
    struct Restore {
        double value;
        ~Restore() { CGridWorker::s_backgroundEvaluations = value; }
    } restore{threshold};
    CTestLookDocument* doc = NewDocument({{"aa", 3}, {"bb", 2}});
    CTestModelView view;
    doc->AddView(&view);
    CTipRecorder tips;
    view.installEventFilter(&tips);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    CGridWorker& worker = doc->GetGridWorker();
    worker.WaitIdle();
    PaintClient(view);
    QVERIFY(doc->m_look.GridsCurrent());

    // Two Stretches and a change of model while the grids are on their way:
    // the page shows its title alone, the second Stretch goes on from the
    // first one's size, and only the last request's grids are taken.
    view.OnViewStretch();
    QVERIFY(worker.IsBusy());
    QCOMPARE(worker.PendingGridSize(), 268);
    const QImage waiting = PaintClient(view);
    int coloured = 0;
    for (int y = 0; y < waiting.height(); ++y)
        for (int x = 0; x < waiting.width(); ++x)
            coloured += IsImageColour(waiting.pixel(x, y)) ? 1 : 0;
    QCOMPARE(coloured, 0);
    QVERIFY(RowHasText(waiting, 8));
    QVERIFY(view.ReadoutAt(CPoint{100, 100}).isEmpty());
    view.OnViewStretch();
    QCOMPARE(worker.PendingGridSize(), 281);
    view.SelectModel(1);
    PaintClient(view);
    QVERIFY(worker.IsBusy());
    QVERIFY(tips.m_tips.filter(QRegularExpression(QStringLiteral("^Computing the grids \\(281 points\\): \\d+%$"))).size() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!worker.IsBusy(), 20000);
    QCOMPARE(tips.m_tips.last(), QString());
    QCOMPARE(doc->m_look.m_curModel, 1);
    int reported = 0;
    QVERIFY(doc->m_look.GetStateGrid(0, &reported) != nullptr);
    QCOMPARE(reported, 281);
    QVERIFY(doc->m_look.GridsCurrent());
    // The page from those grids is that of grids computed here.
    const QImage shown = PaintClient(view);
    CTestLookDocument* fresh = NewDocument({{"aa", 3}, {"bb", 2}});
    fresh->m_look.m_gridSize = 281;
    fresh->m_look.m_curModel = 1;
    fresh->m_look.m_gridThreads = 1;
    CZorvelView freshView;
    freshView.m_selModel = 1;
    fresh->AddView(&freshView);
    QCOMPARE(shown, WholePage(freshView).copy(0, 0, shown.width(), shown.height()));
}


void ZorvelViewTest::refusedGridsShowTitleAndReason()
{
    // The second model's grids at 256 points would exceed kMaxGridFloats.
    const int states = static_cast<int>(kMaxGridFloats / (39 * 256)) + 1;
    CTestLookDocument* doc = NewDocument({{"aa", 2}, {"big", states}});
    CZorvelView view;
    doc->AddView(&view);
    ShowView(view, 600, 400);
    view.OnInitialUpdate();
    QVERIFY(view.HasScrollBar(Qt::Horizontal));
    view.SelectModel(1);
    const QImage shown = PaintClient(view);
    // No grids of the first model stand in for the second's.
    QCOMPARE(doc->m_look.m_grids.GetSize(), 0);
    int coloured = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            coloured += IsImageColour(shown.pixel(x, y)) ? 1 : 0;
    QCOMPARE(coloured, 0);
    // The title, and one line under it saying why; the page is only that.
    QVERIFY(RowHasText(shown, 8));
    QVERIFY(RowHasText(shown, 17 + 6));
    QVERIFY(!RowHasText(shown, 17 + 20));
    const CSize extent = view.GetTotalSize();
    QVERIFY(extent.cy < 40);
    QVERIFY(!view.HasScrollBar(Qt::Vertical));

    // The model is past Stretch's limit: Stretch is off and changes nothing;
    // Condense scales the size asked for and brings the grids back.
    QCOMPARE(view.StretchLimit(), 255);
    QVERIFY(!view.CanStretch());
    view.OnViewStretch();
    QCOMPARE(doc->m_look.m_gridSize, 256);
    QCOMPARE(doc->m_look.m_grids.GetSize(), 0);
    QVERIFY(view.CanCondense());
    view.OnViewCondense();
    doc->GetGridWorker().WaitIdle();  // grids this large come from the worker
    QCOMPARE(doc->m_look.m_gridSize, 243);
    QCOMPARE(doc->m_look.m_grids.GetSize(), states);
}

void ZorvelViewTest::gridSizeSequences_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("commands");  // one per step: S stretch, C condense, D default scale
    QTest::addColumn<QList<int>>("sizes");  // the size after each step
    QTest::newRow("stretch from 256") << 256 << "SSSS" << QList<int>{268, 281, 295, 309};
    QTest::newRow("condense from 256") << 256 << "CCCC" << QList<int>{243, 230, 218, 207};
    QTest::newRow("default scale from 309") << 309 << "DD" << QList<int>{256, 256};
    QTest::newRow("stretch at 100 gives 104") << 100 << "S" << QList<int>{104};
    QTest::newRow("stretch at 20 grows by one") << 20 << "SS" << QList<int>{21, 22};
    QTest::newRow("stretch at 11 gives 12") << 11 << "SS" << QList<int>{12, 13};
    QTest::newRow("stretch at 1 gives 2") << 1 << "SSS" << QList<int>{2, 3, 4};
    QTest::newRow("stretch at 21 gives 22") << 21 << "S" << QList<int>{22};
    QTest::newRow("condense at 20 gives 18") << 20 << "C" << QList<int>{18};
    QTest::newRow("condense never below 1") << 5 << "CCCCC" << QList<int>{4, 3, 2, 1, 1};
    // Each step taken back returns exactly where it started, however the
    // product was truncated on the way.
    QTest::newRow("stretch then condense") << 256 << "SC" << QList<int>{268, 256};
    QTest::newRow("condense then stretch") << 256 << "CS" << QList<int>{243, 256};
    QTest::newRow("three out, three back") << 300 << "SSSCCC" << QList<int>{314, 329, 345, 329, 314, 300};
    QTest::newRow("back past the start goes on") << 256 << "SCC" << QList<int>{268, 256, 243};
    QTest::newRow("below 21 and back") << 12 << "SSCC" << QList<int>{13, 14, 13, 12};
    QTest::newRow("default scale forgets the steps") << 300 << "SDC" << QList<int>{314, 256, 243};
    // Stretch stops at the finest grid the grids take.
    QTest::newRow("stretch up to the limit") << 65000 << "SS" << QList<int>{kMaxGridSize, kMaxGridSize};
    QTest::newRow("back from the limit") << 65000 << "SC" << QList<int>{kMaxGridSize, 65000};
}

void ZorvelViewTest::gridSizeSequences()
{
    QFETCH(int, start);
    QFETCH(QString, commands);
    QFETCH(QList<int>, sizes);
    QCOMPARE(commands.size(), sizes.size());
    CTestLookDocument* doc = NewDocument({{"aa", 2}});
    CZorvelView view;
    doc->AddView(&view);
    doc->m_look.m_gridSize = start;
    QCOMPARE(doc->m_look.ComputeGrid(), 0);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        switch (commands[i].toLatin1()) {
        case 'S': view.OnViewStretch(); break;
        case 'C': view.OnViewCondense(); break;
        default: view.OnViewDefaultScale(); break;
        }
        doc->GetGridWorker().WaitIdle();  // the finest grids come from the worker
        QCOMPARE(doc->m_look.m_gridSize, sizes[i]);
        int reported = 0;
        QVERIFY(doc->m_look.GetStateGrid(0, &reported) != nullptr);
        QCOMPARE(reported, sizes[i]);  // the grids were recomputed
        QCOMPARE(view.CanStretch(), sizes[i] < kMaxGridSize);
        QCOMPARE(view.CanCondense(), sizes[i] > 1);
    }
}

void ZorvelViewTest::stretchBelow21GrowsByOne()
{
    CTestLookDocument* doc = NewDocument({{"aa", 1}});
    CTestModelView view;
    doc->AddView(&view);
    ShowView(view, 200, 150);
    for (int n = 1; n <= 20; ++n) {
        doc->m_look.m_gridSize = n;
        doc->m_look.ComputeGrid();
        PaintClient(view);
        QVERIFY(!view.IsRedrawNeeded());
        view.OnViewStretch();
        QCOMPARE(doc->m_look.m_gridSize, n + 1);
        QVERIFY(view.IsRedrawNeeded());
    }
}

void ZorvelViewTest::scaleWithoutStates()
{
    CTestLookDocument* doc = NewDocument({{"empty", 0}});
    CTestModelView view;
    doc->AddView(&view);
    ShowView(view, 200, 150);
    doc->m_look.m_gridSize = 100;
    PaintClient(view);
    QVERIFY(!view.IsRedrawNeeded());
    view.OnViewStretch();
    view.OnViewCondense();
    QCOMPARE(doc->m_look.m_gridSize, 100);
    QVERIFY(!view.IsRedrawNeeded());  // nothing happened
    view.OnViewDefaultScale();
    QCOMPARE(doc->m_look.m_gridSize, 256);
    QVERIFY(view.IsRedrawNeeded());
    PaintClient(view);  // a page without states draws without failing
}

void ZorvelViewTest::invertTwiceRestoresColours()
{
    CTestLookDocument* doc = NewDocument({{"aa", 1}});
    CZorvelView view;
    doc->AddView(&view);
    ShowView(view, 600, 400);
    const QImage normal = PaintClient(view);
    QCOMPARE(normal.pixel(560, 100), qRgb(0, 0, 0));

    view.OnEditInvertColors();
    QVERIFY(view.IsRedrawNeeded());
    QVERIFY(view.m_inverted);
    QCOMPARE(view.m_textColor, COLORREF(0));
    QCOMPARE(view.m_backColor, COLORREF(0xffffff));
    const QImage inverted = PaintClient(view);
    QCOMPARE(inverted.pixel(560, 100), qRgb(255, 255, 255));
    QVERIFY(inverted != normal);

    view.OnEditInvertColors();
    QVERIFY(!view.m_inverted);
    QCOMPARE(view.m_textColor, COLORREF(0xffffff));
    QCOMPARE(view.m_backColor, COLORREF(0));
    QCOMPARE(PaintClient(view), normal);
}

void ZorvelViewTest::showMeansTogglesCheckAndPicture()
{
    CTestLookDocument* doc = NewDocument({{"aa", 1}});
    CZorvelView view;
    doc->AddView(&view);
    ShowView(view, 600, 400);
    QAction item;
    item.setEnabled(false);
    view.OnUpdateViewShowMeans(&item);
    QVERIFY(item.isEnabled());
    QVERIFY(item.isChecked());
    const QImage shown = PaintClient(view);

    view.OnViewShowMeans();
    QVERIFY(!view.m_showMeans);
    view.OnUpdateViewShowMeans(&item);
    QVERIFY(item.isEnabled());
    QVERIFY(!item.isChecked());
    QVERIFY(PaintClient(view) != shown);
    view.OnViewShowMeans();
    QCOMPARE(PaintClient(view), shown);
}

void ZorvelViewTest::viewsShareGridSizeOnly()
{
    CTestLookDocument* doc = NewDocument({{"aa", 2}});
    CZorvelView a;
    CZorvelView b;
    doc->AddView(&a);
    doc->AddView(&b);
    a.OnViewStretch();
    QCOMPARE(doc->m_look.m_gridSize, 268);
    b.OnViewStretch();
    QCOMPARE(doc->m_look.m_gridSize, 281);  // one size for both windows
    a.OnEditInvertColors();
    a.OnViewShowMeans();
    QVERIFY(a.m_inverted && !a.m_showMeans);
    QVERIFY(!b.m_inverted && b.m_showMeans);
    QCOMPARE(b.m_textColor, COLORREF(0xffffff));
    QCOMPARE(b.m_backColor, COLORREF(0));
}

void ZorvelViewTest::otherViewRedrawsAfterStretch()
{
    // B still owns the surface with a picture of the old grid size and is
    // painted before A: it must draw, not copy.
    CTestLookDocument* doc = NewDocument({{"aa", 2}});
    CTestModelView a;
    CTestModelView b;
    doc->AddView(&a);
    doc->AddView(&b);
    ShowView(a, 300, 200);
    ShowView(b, 300, 200);
    PaintClient(b);
    QCOMPARE(g_pSurfaceOwner, &b);
    const int draws = b.m_draws;
    a.OnViewStretch();
    QVERIFY(b.IsRedrawNeeded());
    PaintClient(b);
    QCOMPARE(b.m_draws, draws + 1);
}

void ZorvelViewTest::drawsItsOwnModel()
{
    CTestLookDocument* doc = NewDocument({{"aa", 1}, {"bb", 3}});
    CZorvelView a;
    CZorvelView b;
    doc->AddView(&a);
    doc->AddView(&b);
    ShowView(a, 300, 200);
    ShowView(b, 300, 200);
    b.m_selModel = 1;
    b.MarkRedraw();
    PaintClient(b);
    QCOMPARE(doc->m_look.m_curModel, 1);
    QCOMPARE(doc->m_look.m_grids.GetSize(), 3);
    PaintClient(a);
    QCOMPARE(doc->m_look.m_curModel, 0);
    QCOMPARE(doc->m_look.m_grids.GetSize(), 1);
}

void ZorvelViewTest::activationReportsToSelectorHost()
{
    CZorvelView lone;
    lone.OnActivateView(true, &lone, nullptr);  // no host: nothing to tell
    CRecordingHost host;
    CZorvelView view(&host);
    view.OnActivateView(true, &view, nullptr);
    view.OnActivateView(false, nullptr, &view);
    QCOMPARE(host.m_calls, (std::vector<CZorvelView*>{&view, nullptr}));
}

// How many pixels of image are not white (text on white paper).
int TextPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return count;
}

void ZorvelViewTest::printedPageMatchesScreen()
{
    // Printed at scale 1 the page is the picture that the screen shows in the
    // inverted colours, whatever colours the view has.
    CTestLookDocument* doc = NewDocument({{"aa", 2}});
    CZorvelView view;
    view.m_annotations = false;  // the bare page's geometry
    doc->AddView(&view);
    ShowView(view, 700, 500);
    view.OnEditInvertColors();
    const QImage screen = PaintClient(view);

    QImage probe(1, 1, QImage::Format_RGB32);
    CDC probeDC(&probe);
    const CSize extent = ModelPageExtent(doc->m_look, view, &probeDC);
    QVERIFY(extent.cx > 700 && extent.cy > 500);
    for (bool viewInverted : {true, false}) {
        if (view.m_inverted != viewInverted)
            view.OnEditInvertColors();
        const QImage printed = PrintPage(view, extent);
        // The images and lines pixel for pixel; the text (left of the
        // images and in the title's band) is antialiased differently on the
        // surface, whose rows run bottom-up.
        const QRect images(49, 17, screen.width() - 49, screen.height() - 17);
        QCOMPARE(printed.copy(images), screen.copy(images));
        const int printedText = TextPixels(printed.copy(0, 0, 49, screen.height()));
        const int screenText = TextPixels(screen.copy(0, 0, 49, screen.height()));
        QVERIFY(screenText > 100);
        QVERIFY(qAbs(printedText - screenText) <= screenText / 20);
        QCOMPARE(printed.pixel(extent.cx - 1, extent.cy - 1), qRgb(255, 255, 255));
    }
}

namespace {

// A host that gives every view set as the linked set to compare with (none
// while set is null).
class CDifferenceHost : public CModelSelectorHost {
public:
    void RefillModelSelector(CZorvelView*) override {}
    CDifferenceBase DifferenceBase(const CZorvelView*) const override
    {
        return CDifferenceBase{set, "hmm3/hmmdefs", "hmm9/hmmdefs"};
    }
    const CHMMModelSet* set = nullptr;
};

// Pixels of image that are red or blue on the difference scale.
int DifferenceColoured(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += (qRed(p) == 255 && qGreen(p) == qBlue(p) && qGreen(p) < 250)
                || (qBlue(p) == 255 && qRed(p) == qGreen(p) && qRed(p) < 250);
        }
    return count;
}

}  // namespace

// View > Difference against the set the host links: enabled only with one,
// the moved mean in colour on the screen and on paper, the readout's three
// densities, and the ordinary page back when it is turned off.
void ZorvelViewTest::differenceFromTheLinkedSet()
{
    CTestLookDocument* doc = NewDocument({{"aa", 2}});
    CHMMLook a;
    FillLook(a, {{"aa", 2}});
    // A's first component of state 2 lies lower in dimension 0: B is the
    // denser above, A below.
    a.m_modelSet.m_models[0].m_states[0].m_mixes[0].m_mean[0] -= 0.8f;
    CDifferenceHost host;
    CZorvelView view(&host);
    view.m_annotations = false;
    doc->AddView(&view);
    ShowView(view, 700, 500);
    const QImage ordinary = PaintClient(view);
    QAction action(nullptr);
    view.OnViewDifference();
    view.OnUpdateViewDifference(&action);
    QVERIFY(!action.isEnabled() && !action.isChecked());  // no linked set yet
    QCOMPARE(PaintClient(view), ordinary);

    host.set = &a.m_modelSet;  // linked: the host has the views drawn anew
    view.UpdateScrollSizes();
    view.MarkRedraw();
    view.OnUpdateViewDifference(&action);
    QVERIFY(action.isEnabled() && action.isChecked());
    const QImage shown = PaintClient(view);
    QVERIFY(DifferenceColoured(shown) > 100);
    QCOMPARE(DifferenceColoured(ordinary), 0);

    // The readout over the first strip: B's and A's density and B - A.
    QString readout;
    for (int y = 17; y < 17 + 256 && !readout.contains(QStringLiteral("B - A -")); ++y)
        readout = view.ReadoutAt(CPoint{52, y});
    QVERIFY2(readout.startsWith(QStringLiteral("State 2, dim 0")), qPrintable(readout));
    const QRegularExpression numbers(QStringLiteral(", B ([-0-9.e]+), A ([-0-9.e]+), B - A ([-0-9.e]+)"));
    const QRegularExpressionMatch match = numbers.match(readout);
    QVERIFY2(match.hasMatch(), qPrintable(readout));
    const double b = match.captured(1).toDouble();
    const double densityA = match.captured(2).toDouble();
    QVERIFY2(densityA > b, qPrintable(readout));
    QVERIFY(qAbs(match.captured(3).toDouble() - (b - densityA)) <= 1e-4 * densityA);

    // Printed at scale 1 in the inverted colours: the difference images
    // keep theirs, pixel for pixel.
    view.OnEditInvertColors();
    const QImage inverted = PaintClient(view);
    QImage probe(1, 1, QImage::Format_RGB32);
    CDC probeDC(&probe);
    CDifferencePage difference;
    QVERIFY(view.MakeDifferencePage(&difference));
    const CSize extent = ModelPageExtent(doc->m_look, view, &probeDC, &difference);
    const QImage printed = PrintPage(view, extent);
    const QRect images(49, 17, inverted.width() - 49, inverted.height() - 17);
    QCOMPARE(printed.copy(images), inverted.copy(images));
    QCOMPARE(DifferenceColoured(inverted), DifferenceColoured(shown));

    view.OnEditInvertColors();
    view.OnViewDifference();
    QCOMPARE(PaintClient(view), ordinary);
    doc->RemoveView(&view);
}

namespace {

// Runs a poppler tool; its standard output, or none when it failed.
std::optional<QByteArray> RunTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The images' colours inverted: the ramp band and separator lines come out
// blue on the white paper.
bool IsInvertedImageColour(QRgb p)
{
    return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 30;
}

}  // namespace

void ZorvelViewTest::printToPdfHoldsImages()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdftoppm.isEmpty() || pdftotext.isEmpty() || pdfimages.isEmpty())
        QSKIP("pdftoppm, pdftotext and pdfimages (poppler-utils) are not installed");
    CTestLookDocument* doc = NewDocument({{"aa", 1}, {"bb", 2}});
    CTestModelView shown;
    CTestModelView printedView;
    doc->AddView(&shown);
    doc->AddView(&printedView);
    ShowView(shown, 300, 200);
    PaintClient(shown);
    const QImage surfaceBefore = g_pSharedSurface->ToImage();
    const int shownDraws = shown.m_draws;

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    printedView.m_selModel = 1;
    QVERIFY(printedView.PrintTo(&printer));

    // The shared surface and its owner are untouched: the shown view only copies.
    QCOMPARE(g_pSurfaceOwner, &shown);
    QCOMPARE(g_pSharedSurface->ToImage(), surfaceBefore);
    PaintClient(shown);
    QCOMPARE(shown.m_draws, shownDraws);
    QCOMPARE(printedView.m_draws, 0);

    // The text is text, at a legible size: the title's words are at least
    // 8 points high (on A4 the page is about 0.65 points per pixel, where
    // the screen's 11-pixel text would be 7 points).
    const QString words = QString::fromUtf8(RunTool(pdftotext, {QStringLiteral("-bbox"), printer.outputFileName(),
                                                                QStringLiteral("-")})
                                                .value_or(QByteArray()));
    const QRegularExpression title(QStringLiteral(
        "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">bb</word>"));
    const QRegularExpressionMatch match = title.match(words);
    QVERIFY2(match.hasMatch(), qPrintable(words.left(2000)));
    QVERIFY(match.captured(2).toDouble() - match.captured(1).toDouble() >= 8.0);
    QVERIFY(words.contains(QStringLiteral(">mixes)</word>")));

    // One picture per state image, each kept lossless (not JPEG), not
    // smoothed.
    const QStringList images = QString::fromUtf8(RunTool(pdfimages, {QStringLiteral("-list"),
                                                                     printer.outputFileName()})
                                                     .value_or(QByteArray()))
                                   .split(u'\n', Qt::SkipEmptyParts);
    const int pictures = 2 * PageGroups(doc->m_look, printedView).GetSize();
    QCOMPARE(images.size(), 2 + pictures);  // two header lines, then the pictures
    for (int i = 2; i < images.size(); ++i) {
        const QStringList fields = images[i].simplified().split(u' ');
        QCOMPARE(fields[2], QStringLiteral("image"));
        QVERIFY2(fields[8] != QStringLiteral("jpeg"), qPrintable(images[i]));
        QCOMPARE(fields[9], QStringLiteral("no"));
    }

    const std::optional<QByteArray> raster = RunTool(pdftoppm, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), printer.outputFileName(),
                                                 dir.filePath(QStringLiteral("page"))});
    QVERIFY(raster.has_value());
    const QImage page = QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!page.isNull());
    int coloured = 0;
    int black = 0;
    int left = page.width();
    int right = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            coloured += IsInvertedImageColour(p) ? 1 : 0;
            black += qGray(p) < 40 ? 1 : 0;
            if (qGray(p) < 200) {  // densities and text; the paper stays white
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(coloured > 50, "the state images reach the printed page");
    QVERIFY2(black < page.width() * page.height() / 4, "white paper, not a black block");
    QVERIFY2(right - left > page.width() * 3 / 4, "the page is scaled to fit the paper");
}

namespace {

// A printer stand-in that keeps what is drawn on it: images with their
// place on the paper, filled rectangles with their colour, text with its
// font and the scale it is drawn at.
class CRecordingEngine : public QPaintEngine {
public:
    struct Image {
        QRectF onPaper;
        QSize size;
    };
    struct Fill {
        QRectF onPaper;
        QRgb colour;
    };
    struct Text {
        QString text;
        QFont font;
        double scale;
    };

    CRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override
    {
        if (changed.state() & QPaintEngine::DirtyBrush)
            m_brush = changed.brush();
        if (changed.state() & QPaintEngine::DirtyTransform)
            m_transform = changed.transform();
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF&) override
    {
        m_images.push_back({m_transform.mapRect(r), pixmap.size()});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&,
                   Qt::ImageConversionFlags) override
    {
        m_images.push_back({m_transform.mapRect(r), image.size()});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_fills.push_back({m_transform.mapRect(rects[i]), m_brush.color().rgb()});
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_fills.push_back({m_transform.mapRect(QRectF(rects[i])), m_brush.color().rgb()});
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        m_texts.push_back({item.text(), item.font(), m_transform.m11()});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

    std::vector<Image> m_images;
    std::vector<Fill> m_fills;
    std::vector<Text> m_texts;

private:
    QBrush m_brush;
    QTransform m_transform;
};

// An A4 sheet at 600 dots per inch.
class CRecordingPaper : public QPaintDevice {
public:
    static constexpr int kDpi = 600;
    QPaintEngine* paintEngine() const override { return &m_engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 4960;
        case PdmHeight: return 7016;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return kDpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
    mutable CRecordingEngine m_engine;
};

}  // namespace

void ZorvelViewTest::printedLinesAndTextStayVector()
{
    // On a printer only the densities are pictures, one per state image and
    // as tall as its grid; the separator lines, mean ticks and zero points
    // are rectangles over them and the text is text of at least 8 points.
    CTestLookDocument* doc = NewDocument({{"aa", 3}});
    CZorvelView view;
    doc->AddView(&view);
    CRecordingPaper paper;
    {
        CDC dc(&paper);
        CPrintInfo info;
        info.m_rectDraw = CRect{0, 0, paper.width(), paper.height()};
        view.OnPrint(&dc, &info);
    }
    const CRecordingEngine& printed = paper.m_engine;
    const int grid = doc->m_look.m_gridSize;
    const int states = 3;
    const int groups = PageGroups(doc->m_look, view).GetSize();
    QCOMPARE(int(printed.m_images.size()), states * groups);
    for (const CRecordingEngine::Image& image : printed.m_images)
        QCOMPARE(image.size.height(), grid);

    const double scale = printed.m_images[0].onPaper.height() / grid;
    QVERIFY(scale > 1);
    int separators = 0;
    int marks = 0;
    for (const CRecordingEngine::Fill& fill : printed.m_fills) {
        if (qAbs(fill.onPaper.height() - scale) > 1e-6)
            continue;  // the paper's background
        if (fill.colour == 0xffccaa00u)
            ++separators;
        else
            ++marks;
    }
    QCOMPARE(separators, states * groups);
    QVERIFY2(marks > states * groups, "every image has its zero points or mean ticks");

    bool title = false;
    for (const CRecordingEngine::Text& text : printed.m_texts) {
        const double points = text.font.pixelSize() * text.scale * 72.0 / CRecordingPaper::kDpi;
        title = title || (text.text.contains(QStringLiteral("aa (")) && points >= 8.0);
        if (!text.text.contains(u'('))
            QVERIFY2(points >= 5.0, qPrintable(text.text));  // labels: 3 pixels smaller
    }
    QVERIFY(title);
}

QTEST_MAIN(ZorvelViewTest)
#include "ZorvelViewTest.moc"
