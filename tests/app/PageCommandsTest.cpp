// Taking the page further: Copy and Export Page give the page as shown,
// Next and Previous Model and type-to-find move through the set, Link Models
// makes the other documents follow, Reload reads the file again (also when
// offered after a change on disk).
#include "ShellFixture.h"

#include "app/MainFrm.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "analysis/Readout.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/PageLayout.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kNames{QStringLiteral("zz"), QStringLiteral("aa"), QStringLiteral("mm"),
                         QStringLiteral("aa"), QStringLiteral("bb")};

// The set without its parameter kind: the page draws it in three groups of
// one dimension each, and the readout names dimensions by index alone.
QString ThreeGroupText()
{
    return DefinitionText(kNames).remove(QStringLiteral("<MFCC>"));
}

CZorvelView* ActiveView(const CZorvelApp& app)
{
    return dynamic_cast<CZorvelView*>(app.GetMainFrame()->GetActiveView());
}

// Chooses the selector entry of model index as the user would.
void Choose(CMainFrame* frame, int index)
{
    QComboBox* box = frame->GetModelSelector();
    const int pos = box->findData(index);
    QVERIFY(pos >= 0);
    box->setCurrentIndex(pos);
    Q_EMIT box->activated(pos);
}

// The view's page as it is on the screen, cut to size.
QImage Shown(CZorvelView* view, QSize size)
{
    view->MarkRedraw();
    return view->viewport()->grab().toImage().copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class PageCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyGivesThePageAsShown();
    void exportWritesPngOrBmp_data();
    void exportWritesPngOrBmp();
    void nextAndPreviousFollowTheList();
    void typeToFind();
    void linkedDocumentsFollowByName();
    void differenceFromTheLinkedDocument();
    void reloadKeepsModelAndGridSize();
    void changeOnDiskOffersReload();
    void readoutAtKnownPixels();
};

void PageCommandsTest::copyGivesThePageAsShown()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(ThreeGroupText())));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(900, 700);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    CZorvelView* view = ActiveView(app);
    view->parentWidget()->resize(600, 500);
    view->ScaleGrid(0.25f);  // 64 grid points: the page fits the window
    QVERIFY(frame->OnCommand(ID_EDIT_INVERTCOLORS));
    Choose(frame, 2);

    QVERIFY(frame->GetCommandAction(ID_EDIT_COPY)->isEnabled());
    QVERIFY(frame->OnCommand(ID_EDIT_COPY));
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!copied.isNull());
    QVERIFY(copied.height() > 17 + 2 * (64 + 5) + 64 + 1);  // the annotations' bands
    QVERIFY(copied.width() < view->viewport()->width());
    QVERIFY(copied.height() < view->viewport()->height());
    QCOMPARE(copied, Shown(view, copied.size()));
    QCOMPARE(copied.pixel(2, copied.height() - 1), qRgb(255, 255, 255));  // inverted background
}

void PageCommandsTest::exportWritesPngOrBmp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QStringLiteral("page.png") << QByteArray("PNG");
    QTest::newRow("bmp") << QStringLiteral("page.BMP") << QByteArray("BMP");
}

void PageCommandsTest::exportWritesPngOrBmp()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    Choose(frame, 3);
    QVERIFY(frame->OnCommand(ID_EDIT_COPY));
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);

    fixture.Cancel();
    QVERIFY(!frame->OnCommand(ID_FILE_EXPORTPAGE));
    const QString path = fixture.PathOf(name);
    fixture.Choose(path);
    QVERIFY(frame->OnCommand(ID_FILE_EXPORTPAGE));
    const CFileDialogRequest& asked = fixture.m_fileRequests.back();
    QVERIFY(!asked.m_open);
    QCOMPARE(asked.m_initialName, QStringLiteral("aa__2.png"));
    QCOMPARE(asked.m_filters.size(), std::size_t(2));
    QCOMPARE(asked.m_filters[1].second, QStringLiteral("*.bmp"));

    const QImage written(path, format.constData());
    QVERIFY(!written.isNull());
    QCOMPARE(written.convertToFormat(QImage::Format_RGB32), copied);
    QVERIFY(fixture.m_messages.isEmpty());

    // A folder that does not exist: a message, no file.
    fixture.Choose(fixture.PathOf(QStringLiteral("no/such/page.png")));
    QVERIFY(!frame->OnCommand(ID_FILE_EXPORTPAGE));
    QCOMPARE(fixture.m_messages.size(), 1);
}

void PageCommandsTest::nextAndPreviousFollowTheList()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    CZorvelView* view = ActiveView(app);
    // The list: aa (1), aa #2 (3), bb (4), mm (2), zz (0); the view shows zz.
    QCOMPARE(view->m_selModel, 0);
    frame->UpdateCommandUI();
    QVERIFY(!frame->GetCommandAction(ID_VIEW_NEXTMODEL)->isEnabled());
    QVERIFY(frame->OnCommand(ID_VIEW_PREVMODEL));
    QCOMPARE(view->m_selModel, 2);
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Selected: mm"));

    // The keys, with the page focused.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(view->m_selModel, 4);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(view->m_selModel, 1);
    QVERIFY(!frame->OnCommand(ID_VIEW_PREVMODEL));  // the first entry
    QCOMPARE(view->m_selModel, 1);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(view->m_selModel, 3);
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Selected: aa #2"));
    QVERIFY(view->IsRedrawNeeded());
}

void PageCommandsTest::typeToFind()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    QComboBox* box = frame->GetModelSelector();
    QCompleter* completer = box->completer();
    QVERIFY(completer != nullptr);

    // What was typed anywhere in a name, in any case.
    completer->setCompletionPrefix(QStringLiteral("A"));
    QStringList found;
    for (int row = 0; row < completer->completionCount(); ++row) {
        completer->setCurrentRow(row);
        found.append(completer->currentCompletion());
    }
    QCOMPARE(found, (QStringList{QStringLiteral("aa"), QStringLiteral("aa #2")}));

    // A whole name and Return show that model.
    QLineEdit* edit = box->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("bb"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(ActiveView(app)->m_selModel, 4);
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Selected: bb"));

    // Typing that names no model changes nothing and gives the name back.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("qq"));
    QTest::keyClick(edit, Qt::Key_Return);
    Q_EMIT edit->editingFinished();
    QCOMPARE(ActiveView(app)->m_selModel, 4);
    QCOMPARE(box->currentText(), QStringLiteral("bb"));
}

void PageCommandsTest::linkedDocumentsFollowByName()
{
    CShellFixture fixture;
    const QString hmm3 = fixture.WriteFile(QStringLiteral("hmm3"), DefinitionText(kNames));
    const QString hmm9 = fixture.WriteFile(
        QStringLiteral("hmm9"), DefinitionText({QStringLiteral("aa"), QStringLiteral("bb"), QStringLiteral("aa"),
                                                QStringLiteral("mm"), QStringLiteral("zz")}));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), hmm3, hmm9}));
    CMainFrame* frame = app.GetMainFrame();
    CPageCommands* commands = frame->GetPageCommands();
    const std::vector<CZorvelView*> views = commands->AllViews();
    QCOMPARE(views.size(), std::size_t(2));
    CZorvelView* first = views[0];
    CZorvelView* second = views[1];
    QCOMPARE(ActiveView(app), second);

    // Not linked: each document keeps its own model.
    Choose(frame, 3);  // mm in hmm9
    QCOMPARE(first->m_selModel, 0);

    // Linking makes the others follow the active view at once, then every choice.
    QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
    QVERIFY(frame->GetCommandAction(ID_WINDOW_LINKMODELS)->isChecked());
    QCOMPARE(first->m_selModel, 2);
    QVERIFY(first->IsRedrawNeeded());
    Choose(frame, 2);  // the second aa of hmm9 is the second aa of hmm3
    QCOMPARE(first->m_selModel, 3);
    QVERIFY(frame->OnCommand(ID_VIEW_NEXTMODEL));  // bb
    QCOMPARE(second->m_selModel, 1);
    QCOMPARE(first->m_selModel, 4);

    // The other way round, from the first document's window.
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    QCOMPARE(ActiveView(app), first);
    Choose(frame, 0);  // zz
    QCOMPARE(second->m_selModel, 4);
    // The grid size and the display options follow too.
    QVERIFY(frame->OnCommand(ID_VIEW_STRETCH));
    QCOMPARE(first->GetLook()->m_gridSize, 268);
    QCOMPARE(second->GetLook()->m_gridSize, 268);
    QVERIFY(frame->OnCommand(ID_EDIT_INVERTCOLORS));
    QVERIFY(second->m_inverted);
    QCOMPARE(second->m_backColor, first->m_backColor);
    QVERIFY(frame->OnCommand(ID_VIEW_SHOWMEANS));
    QVERIFY(!second->m_showMeans);
    QVERIFY(frame->OnCommand(ID_VIEW_RANGEPERDIM));
    QVERIFY(second->m_rangePerDimension);

    QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
    QVERIFY(!frame->GetCommandAction(ID_WINDOW_LINKMODELS)->isChecked());
    Choose(frame, 1);
    QCOMPARE(second->m_selModel, 4);
    QVERIFY(frame->OnCommand(ID_VIEW_STRETCH));
    QCOMPARE(second->GetLook()->m_gridSize, 268);
}

// View > Difference: only with a linked document, per window, copied as
// shown, and the ordinary page once the other document is gone.
void PageCommandsTest::differenceFromTheLinkedDocument()
{
    CShellFixture fixture;
    // "aa" has its mean at 0 in hmm3 and at 0.5 in hmm9.
    const QString aa = QStringLiteral("aa");
    const QString bb = QStringLiteral("bb");
    const QString hmm3 = fixture.WriteFile(QStringLiteral("hmm3"), DefinitionText({aa, bb}).remove(QStringLiteral("<MFCC>")));
    const QString hmm9 = fixture.WriteFile(QStringLiteral("hmm9"), DefinitionText({bb, aa}).remove(QStringLiteral("<MFCC>")));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), hmm3, hmm9}));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1000, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    const std::vector<CZorvelView*> views = frame->GetPageCommands()->AllViews();
    QCOMPARE(views.size(), std::size_t(2));
    CZorvelView* b = views[1];
    QCOMPARE(ActiveView(app), b);
    b->parentWidget()->resize(700, 600);
    b->ScaleGrid(0.25f);  // the page fits the window
    Choose(frame, 1);     // aa
    QAction* difference = frame->GetCommandAction(ID_VIEW_DIFFERENCE);
    QVERIFY(!difference->statusTip().isEmpty());
    QVERIFY(!difference->isEnabled());
    QVERIFY(!frame->OnCommand(ID_VIEW_DIFFERENCE));

    QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
    QCOMPARE(views[0]->m_selModel, 0);
    QVERIFY(difference->isEnabled() && !difference->isChecked());
    QVERIFY(frame->OnCommand(ID_VIEW_DIFFERENCE));
    QVERIFY(difference->isChecked());
    QVERIFY(b->m_difference && !views[0]->m_difference);
    CDifferencePage page;
    QVERIFY(b->MakeDifferencePage(&page));
    QCOMPARE(page.m_nameA, std::string("hmm3"));
    QCOMPARE(page.m_nameB, std::string("hmm9"));
    QVERIFY(frame->OnCommand(ID_EDIT_COPY));
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(copied.width() < b->viewport()->width() && copied.height() < b->viewport()->height());
    QCOMPARE(copied, Shown(b, copied.size()));
    int red = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            red += copied.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    QVERIFY(red > 0);

    // Link Models off, or the other document closed: nothing to compare
    // with, the ordinary page.
    QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
    QVERIFY(!difference->isEnabled() && !difference->isChecked());
    QVERIFY(!b->MakeDifferencePage(&page));
    QVERIFY(frame->OnCommand(ID_WINDOW_LINKMODELS));
    QVERIFY(difference->isChecked());
    delete views[0]->parentWidget();
    QVERIFY(!b->MakeDifferencePage(&page));
    frame->UpdateCommandUI();
    QVERIFY(!difference->isEnabled());
}

void PageCommandsTest::reloadKeepsModelAndGridSize()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    CZorvelView* view = ActiveView(app);
    auto* doc = dynamic_cast<CZorvelDoc*>(view->GetDocument());
    Choose(frame, 3);  // the second aa
    QVERIFY(frame->OnCommand(ID_VIEW_STRETCH));
    QCOMPARE(doc->m_look.m_gridSize, 268);

    fixture.WriteFile(QStringLiteral("hmmdefs"),
                      DefinitionText({QStringLiteral("aa"), QStringLiteral("new"), QStringLiteral("aa"),
                                      QStringLiteral("bb")}));
    frame->UpdateCommandUI();
    QVERIFY(frame->GetCommandAction(ID_VIEW_RELOAD)->isEnabled());
    QVERIFY(frame->GetCommandAction(ID_VIEW_RELOAD)->shortcuts().contains(QKeySequence(Qt::Key_F5)));
    QVERIFY(frame->OnCommand(ID_VIEW_RELOAD));
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 4);
    QCOMPARE(doc->m_look.m_gridSize, 268);
    int gridSize = 0;
    QVERIFY(doc->m_look.GetStateGrid(0, &gridSize) != nullptr);
    QCOMPARE(gridSize, 268);
    QCOMPARE(view->m_selModel, 2);
    QCOMPARE(frame->GetModelSelector()->count(), 4);
    QCOMPARE(frame->GetModelSelector()->currentText(), QStringLiteral("aa #2"));
    QVERIFY(view->IsRedrawNeeded());

    // A model that is gone: the view falls back to the first model.
    fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText({QStringLiteral("cc")}));
    QVERIFY(frame->OnCommand(ID_VIEW_RELOAD));
    QCOMPARE(view->m_selModel, 0);
    QCOMPARE(frame->GetModelSelector()->currentText(), QStringLiteral("cc"));
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Reloaded hmmdefs"));
}

void PageCommandsTest::changeOnDiskOffersReload()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    CPageCommands* commands = frame->GetPageCommands();
    auto* doc = dynamic_cast<CZorvelDoc*>(ActiveView(app)->GetDocument());
    const QString path = doc->GetDefinitionPath();

    fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText({QStringLiteral("aa"), QStringLiteral("bb")}));
    QTRY_VERIFY(commands->ReloadPrompt(path) != nullptr);
    QMessageBox* prompt = commands->ReloadPrompt(path);
    QVERIFY(prompt->isVisible());
    QVERIFY(!prompt->isModal());
    QVERIFY(prompt->text().contains(QStringLiteral("has changed on disk")));
    // Titled with the program's name, as every message box is.
    QCOMPARE(prompt->windowTitle(), QStringLiteral("Zorvel"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Zorvel"));
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 5);  // nothing read before the answer

    prompt->button(QMessageBox::Yes)->click();
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 2);
    QTRY_VERIFY(commands->ReloadPrompt(path) == nullptr);

    // Written again, even by replacing the file: offered again; No keeps the models.
    const QString replacement = fixture.WriteFile(QStringLiteral("hmmdefs.new"), DefinitionText(kNames));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(replacement, path));
    QTRY_VERIFY(commands->ReloadPrompt(path) != nullptr);
    commands->ReloadPrompt(path)->button(QMessageBox::No)->click();
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 2);
}

namespace {

// The number that follows label in a readout ("x = 0.25, ..."), NaN when
// there is none.
double ReadoutNumber(const QString& text, const QString& label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral(" (-?[0-9.e+-]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

bool Near(double shown, double exact)
{
    return std::abs(shown - exact) <= 1e-4 * std::max(1.0, std::abs(exact));
}

}  // namespace

// The readout of known pixels against the analysis, the pixels found through
// the page's own layout: the numbers shown are those of the grid point under
// the mouse, of the view's own model, whatever grids the look holds.
void PageCommandsTest::readoutAtKnownPixels()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(ThreeGroupText())));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(900, 1000);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    CZorvelView* view = ActiveView(app);
    view->parentWidget()->resize(800, 900);
    Choose(frame, 2);  // mm: means 1.0, 1.0, -1.0; variances 1, 2, 0.5
    CHMMLook& look = *view->GetLook();

    struct Row {
        const char* name;
        float stretch;  // ScaleGrid factor; 0: default 256
        bool invert;
        int group;
        int gridRow;  // -1: the mean's grid point
    };
    const Row rows[] = {
        {"default size, top row", 0, false, 0, 255},
        {"default size, bottom row", 0, false, 0, 0},
        {"default size, mean tick", 0, false, 0, -1},
        {"condensed, second group", 0.25f, false, 1, 10},
        {"condensed, inverted, mean tick of the third group", 0.25f, true, 2, -1},
        {"stretched, mean tick of the second group", 1.5f, false, 1, -1},
    };
    for (const Row& row : rows) {
        view->ScaleGrid(0);
        if (row.stretch != 0)
            view->ScaleGrid(row.stretch);
        if (view->m_inverted != row.invert)
            QVERIFY(frame->OnCommand(ID_EDIT_INVERTCOLORS));
        look.m_curModel = 2;
        look.ComputeGrid();
        int G = 0;
        QVERIFY(look.GetStateGrid(0, &G) != nullptr);
        const CPageLayout layout = MakePageLayout(look, *view, G, g_pSharedSurface->GetMemDC());
        const int dim = layout.GroupFirst(row.group);
        const int g = row.gridRow >= 0 ? row.gridRow : look.GetMeanIdx(0, dim, 0);
        const CPoint at{static_cast<int>(layout.ImageLeft(0, row.group)) + 12,
                        static_cast<int>(layout.ImageTop(row.group)) + G - 1 - g};
        const float value = GridPointValue(look.m_ranges[2 * dim], look.m_ranges[2 * dim + 1], G, g);
        const float density = look.m_grids[0][dim * G + g];
        look.m_curModel = 0;  // another model's grids: the readout must use its own
        look.ComputeGrid();
        const QString text = view->ReadoutAt(at);
        const QByteArray what = QByteArray(row.name) + ": " + text.toUtf8();
        QVERIFY2(text.startsWith(QStringLiteral("State 2, dim %1:").arg(dim)), what.constData());
        QVERIFY2(Near(ReadoutNumber(text, QStringLiteral("x =")), value), what.constData());
        QVERIFY2(Near(ReadoutNumber(text, QStringLiteral("density")), density), what.constData());
        const CMix& mix = look.m_modelSet.m_models[2].m_states[0].m_mixes[0];
        const double mean = ReadoutNumber(text, QStringLiteral(", mean"));
        QVERIFY2(std::isnan(mean) == (row.gridRow >= 0), what.constData());
        if (row.gridRow < 0) {
            QVERIFY2(Near(mean, mix.m_mean[dim]), what.constData());
            QVERIFY2(Near(ReadoutNumber(text, QStringLiteral("variance")), mix.m_variance[dim]), what.constData());
        }

        // Off the images: the margin, the ramp band, the separator line.
        const CPoint margin{static_cast<int>(layout.ImageLeft(0, row.group)) - 1, at.y};
        const CPoint band{static_cast<int>(layout.ImageLeft(0, row.group)) + layout.ImageWidth(row.group), at.y};
        const CPoint separator{at.x, static_cast<int>(layout.ImageTop(row.group)) + G};
        for (const CPoint off : {margin, band, separator})
            QVERIFY2(view->ReadoutAt(off).isEmpty(), row.name);
    }

    // With the set's floor at this component's variances, its tick says so.
    view->ScaleGrid(0);
    const CMix& floored = look.m_modelSet.m_models[2].m_states[0].m_mixes[0];
    look.m_modelSet.m_varFloor = floored.m_variance;
    look.m_curModel = 2;
    look.ComputeGrid();
    int G = 0;
    QVERIFY(look.GetStateGrid(0, &G) != nullptr);
    const CPageLayout floorLayout = MakePageLayout(look, *view, G, g_pSharedSurface->GetMemDC());
    const QString atFloor = view->ReadoutAt(CPoint{static_cast<int>(floorLayout.ImageLeft(0, 0)) + 12,
                                                   static_cast<int>(floorLayout.ImageTop(0)) + G - 1
                                                       - look.GetMeanIdx(0, 0, 0)});
    QVERIFY2(atFloor.endsWith(QStringLiteral(", variance at floor")), qPrintable(atFloor));
    look.m_modelSet.m_varFloor.RemoveAll();

    // View > Range per Dimension: the item checks, every dimension takes its
    // own range, the readout reads it and names it; unchecked, the group
    // ranges come back as they were.
    const CArray<float> grouped = look.m_ranges;
    QVERIFY(!frame->GetCommandAction(ID_VIEW_RANGEPERDIM)->isChecked());
    QVERIFY(frame->OnCommand(ID_VIEW_RANGEPERDIM));
    QVERIFY(frame->GetCommandAction(ID_VIEW_RANGEPERDIM)->isChecked());
    QVERIFY(view->m_rangePerDimension);
    // Each dimension's range over the set, as ComputeRanges gives it anew.
    struct {
        CArray<float> m_ranges;
    } own{look.m_ranges};
    look.ComputeRanges();
    for (int i = 0; i < own.m_ranges.GetSize(); ++i)
        QCOMPARE(look.m_ranges[i], own.m_ranges[i]);
    look.m_curModel = 2;
    look.ComputeGrid();
    QVERIFY(look.GetStateGrid(0, &G) != nullptr);
    const CPageLayout dimLayout = MakePageLayout(look, *view, G, g_pSharedSurface->GetMemDC());
    const int dim = dimLayout.GroupFirst(1);
    // (One dimension per group here: dimension 1 is the second group's.)
    const QString perDim = view->ReadoutAt(CPoint{static_cast<int>(dimLayout.ImageLeft(0, 1)) + 12,
                                                  static_cast<int>(dimLayout.ImageTop(1)) + G - 1 - 40});
    QVERIFY2(perDim.startsWith(QStringLiteral("State 2, dim %1").arg(dim)), qPrintable(perDim));
    QVERIFY2(Near(ReadoutNumber(perDim, QStringLiteral("x =")),
                  GridPointValue(own.m_ranges[2 * dim], own.m_ranges[2 * dim + 1], G, 40)),
             qPrintable(perDim));
    QVERIFY2(Near(ReadoutNumber(perDim, QStringLiteral("range")), own.m_ranges[2 * dim]), qPrintable(perDim));
    QVERIFY2(Near(ReadoutNumber(perDim, QStringLiteral(" to")), own.m_ranges[2 * dim + 1]), qPrintable(perDim));
    QVERIFY(frame->OnCommand(ID_VIEW_RANGEPERDIM));
    QVERIFY(!frame->GetCommandAction(ID_VIEW_RANGEPERDIM)->isChecked());
    for (int i = 0; i < grouped.GetSize(); ++i)
        QCOMPARE(look.m_ranges[i], grouped[i]);
    const QString grouped1 = view->ReadoutAt(CPoint{static_cast<int>(dimLayout.ImageLeft(0, 1)) + 12,
                                                    static_cast<int>(dimLayout.ImageTop(1)) + 10});
    QVERIFY2(!grouped1.isEmpty() && !grouped1.contains(QStringLiteral("range")), qPrintable(grouped1));

    // A real move over the page shows it in the status bar; leaving ends it.
    const CPageLayout layout = MakePageLayout(look, *view, look.m_gridSize, g_pSharedSurface->GetMemDC());
    const QPointF over(static_cast<double>(layout.ImageLeft(0) + 3), static_cast<double>(layout.ImageTop(0) + 3));
    QMouseEvent move(QEvent::MouseMove, over, view->viewport()->mapToGlobal(over),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(!view->GetReadout().isEmpty());
    QCOMPARE(frame->GetMessageText(), view->GetReadout());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    QCOMPARE(frame->GetMessageText(), QStringLiteral("Ready"));
}

QTEST_MAIN(PageCommandsTest)
#include "PageCommandsTest.moc"
