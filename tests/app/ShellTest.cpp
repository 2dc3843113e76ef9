// The application shell as a user meets it: start-up with and without
// arguments, the model selector, windows on one document, menus and keys,
// saving, closing, and files that cannot be read.
#include "ShellFixture.h"

#include "app/DocumentFiles.h"
#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "model/ModelFileKind.h"
#include "tests/model/FirstLines.h"
#include "platform/docview/ChildFrm.h"
#include "platform/docview/DocTemplate.h"
#include "views/ZorvelView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>

#include <memory>

namespace {

// Five names, out of order and with aa twice, so the selector must sort them and tell the two aa
// apart. zz comes first in the file, so model 0 sorts last.
const QStringList kNames{QStringLiteral("zz"), QStringLiteral("aa"), QStringLiteral("mm"),
                         QStringLiteral("aa"), QStringLiteral("bb")};

// Window titles in creation order, which is the order of opening, not of activation.
QStringList WindowTitles(const CMainFrame* frame)
{
    QStringList titles;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles.append(window->windowTitle());
    return titles;
}

QStringList MenuTitles(CMainFrame* frame)
{
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions())
        titles.append(action->text());
    return titles;
}

// Items of popup title in the shown menu bar: texts, "-" for separators.
QStringList MenuItems(CMainFrame* frame, const QString& title)
{
    QStringList items;
    for (QAction* action : frame->menuBar()->actions()) {
        if (action->text() != title)
            continue;
        // Hidden items are left out, so a grayed but visible entry is listed while a hidden one is
        // not.
        for (QAction* item : action->menu()->actions())
            if (item->isVisible())
                items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return items;
}

// The model index each selector entry carries, in display order.
QList<int> SelectorData(const QComboBox* box)
{
    QList<int> data;
    for (int i = 0; i < box->count(); ++i)
        data.append(box->itemData(i).toInt());
    return data;
}

QStringList SelectorTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Null when there is no active view or it is not a CZorvelView.
CZorvelView* ActiveView(const CZorvelApp& app)
{
    return dynamic_cast<CZorvelView*>(app.GetMainFrame()->GetActiveView());
}

}  // namespace

// Each slot builds its own fixture and CZorvelApp, so settings, dialog answers and recorded
// messages start empty.
class ShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startWithoutArguments_data();
    void startWithoutArguments();
    void loadTwoFiles();
    void documentFileArgument();
    void selectorSortedWithItemData();
    void twoWindowsOnOneDocument();
    void menusWithoutDocument();
    void menusWithDocument();
    void keypadKeysOnly();
    void recentFilesFromOpenNotNew();
    void droppedFilesOpen();
    void saveWritesWorkspace();
    void definitionFileOpensByEveryRoute_data();
    void definitionFileOpensByEveryRoute();
    void modelFilesOpenByContent();
    void saveAsRefusesFilesWithData();
    void closeAsksNothing();
    void brokenFile_data();
    void brokenFile();
    void nonFiniteValuesAreNoticed();
    void invalidArgumentLeavesNoHalfWindow();
    void fileWithoutModelsOpensNoWindow_data();
    void fileWithoutModelsOpensNoWindow();
    void twoApplicationsKeepApart();
    void twoApplicationsKeepTheirSelectors();
    void documentWindowsCarryTheDocumentIcon();
};

void ShellTest::startWithoutArguments_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("windows");
    QTest::newRow("ok shows Zorvel1") << true << QStringList{QStringLiteral("hmmdefs - Zorvel1")};
    QTest::newRow("cancel leaves it empty") << false << QStringList{};
}

void ShellTest::startWithoutArguments()
{
    QFETCH(bool, confirm);
    QFETCH(QStringList, windows);
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    // The one dialog at start is either answered with hmmdefs or cancelled.
    if (confirm)
        fixture.Choose(defs);
    else
        fixture.Cancel();
    CZorvelApp app;
    // With no arguments, the start asks for a definition file through the file dialog.
    QVERIFY(app.InitInstance({}));

    QCOMPARE(fixture.m_fileRequests.size(), std::size_t{1});
    // The dialog comes while the main window is still hidden.
    QCOMPARE(fixture.m_mainVisibleAtDialog, std::vector<bool>{false});
    const CFileDialogRequest& request = fixture.m_fileRequests.front();
    QCOMPARE(request.m_title, QStringLiteral("New Document from Definition File"));
    const std::vector<std::pair<QString, QString>> filters{
        {QStringLiteral("Zorvel"), QStringLiteral("*.zvl")},
        {QStringLiteral("All Files (*)"), QStringLiteral("*")}};
    QCOMPARE(request.m_filters, filters);
    QCOMPARE(request.m_filterIndex, 1);  // definition files rarely have an extension
    QCOMPARE(request.m_defaultExt, QStringLiteral("zvl"));
    // Must-exist and open mode: the dialog picks an existing file to read, not a save target.
    QVERIFY(request.m_mustExist);
    QVERIFY(request.m_open);

    QVERIFY(app.GetMainFrame()->isVisible());
    QCOMPARE(WindowTitles(app.GetMainFrame()), windows);
    // The main title adds the active document's title after Zorvel, and is plain Zorvel with no
    // document.
    QCOMPARE(app.GetMainFrame()->windowTitle(),
             windows.isEmpty() ? QStringLiteral("Zorvel") : QStringLiteral("Zorvel - hmmdefs - Zorvel1"));
    if (!windows.isEmpty()) {
        // Maximised, the document window's title is not said twice; restored
        // the same.
        QMdiSubWindow* window = app.GetMainFrame()->MdiArea()->activeSubWindow();
        window->showMaximized();
        QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("Zorvel - hmmdefs - Zorvel1"));
        window->showNormal();
        QCOMPARE(app.GetMainFrame()->windowTitle(), QStringLiteral("Zorvel - hmmdefs - Zorvel1"));
    }
    QVERIFY(fixture.m_messages.isEmpty());
    // The definition file read enters the recent list.
    QCOMPARE(app.GetRecentFileList().Entries(), confirm ? QStringList{defs} : QStringList{});
}

void ShellTest::loadTwoFiles()
{
    CShellFixture fixture;
    const QString a = fixture.WriteFile(QStringLiteral("a.hmm"), DefinitionText({QStringLiteral("x")}));
    const QString b = fixture.WriteFile(QStringLiteral("b.hmm"), DefinitionText(kNames));
    CZorvelApp app;
    // --load with two files opens one document each, in argument order, numbered Zorvel1 and
    // Zorvel2, without any dialog.
    QVERIFY(app.InitInstance({QStringLiteral("--load"), a, b}));

    QVERIFY(fixture.m_fileRequests.empty());
    QVERIFY(fixture.m_messages.isEmpty());
    QCOMPARE(WindowTitles(app.GetMainFrame()),
             (QStringList{QStringLiteral("a.hmm - Zorvel1"), QStringLiteral("b.hmm - Zorvel2")}));
    std::vector<int> counts;
    // The single template's documents in opening order: a with one model, b with five.
    for (CDocument* doc : app.GetDocTemplates().front()->GetDocuments())
        counts.push_back(dynamic_cast<CZorvelDoc*>(doc)->m_look.m_modelSet.m_models.GetSize());
    QCOMPARE(counts, (std::vector<int>{1, 5}));
    // The recent list is newest first, so b, read second, leads.
    QCOMPARE(app.GetRecentFileList().Entries(), (QStringList{b, a}));
}

void ShellTest::documentFileArgument()
{
    CShellFixture fixture;
    // An empty .zvl file is an empty document. It opens with no models and is titled by its own
    // name, with no Zorvel number.
    const QString zvl = fixture.WriteFile(QStringLiteral("saved.zvl"), QString());
    CZorvelApp app;
    QVERIFY(app.InitInstance({zvl}));
    QVERIFY(fixture.m_fileRequests.empty());
    QCOMPARE(WindowTitles(app.GetMainFrame()), QStringList{QStringLiteral("saved.zvl")});
    auto* doc = dynamic_cast<CZorvelDoc*>(app.GetMainFrame()->GetActiveDocument());
    QVERIFY(doc != nullptr);
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 0);
    // The recent list holds the absolute path of the document.
    QCOMPARE(app.GetRecentFileList().Entries(), QStringList{QFileInfo(zvl).absoluteFilePath()});

    // A file that cannot be opened leaves no window behind and stops nothing:
    // the main window comes up and the notice names the file.
    CShellFixture second;
    CZorvelApp other;
    const QString missing = second.PathOf(QStringLiteral("missing.zvl"));
    // InitInstance still succeeds when the only file is missing.
    QVERIFY(other.InitInstance({missing}));
    QVERIFY(other.GetMainFrame()->isVisible());
    QVERIFY(WindowTitles(other.GetMainFrame()).isEmpty());
    QVERIFY(second.m_messages.isEmpty());
    QVERIFY(other.GetLoadNotice()->isVisible());
    // A notice entry is file, line and reason; a missing file has no line.
    QCOMPARE(other.GetLoadNotice()->Entries(),
             (QList<QStringList>{{missing, QString(), QStringLiteral("no such file")}}));
}

void ShellTest::selectorSortedWithItemData()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    QComboBox* box = app.GetMainFrame()->GetModelSelector();

    // Equal names: the later ones say which they are in file order.
    QCOMPARE(SelectorTexts(box), (QStringList{QStringLiteral("aa"), QStringLiteral("aa #2"), QStringLiteral("bb"),
                                              QStringLiteral("mm"), QStringLiteral("zz")}));
    // Item data maps display order back to file order: aa is model 1, aa #2 model 3, bb 4, mm 2
    // and zz 0.
    QCOMPARE(SelectorData(box), (QList<int>{1, 3, 4, 2, 0}));
    QCOMPARE(box->currentIndex(), 4);  // the view shows model 0, which sorts last
    QCOMPARE(app.GetMainFrame()->GetMessageText(), QStringLiteral("Selected: zz"));

    // Each of the equal names selects its own model.
    for (int pos : {0, 1, 3}) {
        // Positions 0, 1 and 3 cover both aa entries and mm.
        box->setCurrentIndex(pos);
        // activated is emitted by hand, as a user's pick would emit it; setCurrentIndex alone does
        // not emit it.
        Q_EMIT box->activated(pos);
        QCOMPARE(ActiveView(app)->m_selModel, box->itemData(pos).toInt());
        QCOMPARE(app.GetMainFrame()->GetMessageText(), QStringLiteral("Selected: ") + box->itemText(pos));
    }
    // The loop ends on mm, model 2, so the view shows it or still has a redraw pending.
    QVERIFY(ActiveView(app)->IsRedrawNeeded() || ActiveView(app)->m_selModel == 2);
}

void ShellTest::twoWindowsOnOneDocument()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), defs}));
    CMainFrame* frame = app.GetMainFrame();
    QComboBox* box = frame->GetModelSelector();
    // findData(3) gives the position of the second aa wherever sorting puts it.
    const int posOf3 = box->findData(3);
    box->setCurrentIndex(posOf3);
    Q_EMIT box->activated(posOf3);
    QMdiSubWindow* first = frame->MdiArea()->activeSubWindow();
    auto* firstView = ActiveView(app);
    QCOMPARE(firstView->m_selModel, 3);

    // The new window on the same document starts at model 0, not at the first window's model, and
    // the two titles gain :1 and :2.
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    QCOMPARE(WindowTitles(frame),
             (QStringList{QStringLiteral("hmmdefs - Zorvel1:1"), QStringLiteral("hmmdefs - Zorvel1:2")}));
    QMdiSubWindow* second = frame->MdiArea()->activeSubWindow();
    QVERIFY(second != first);
    QCOMPARE(ActiveView(app)->m_selModel, 0);
    QCOMPARE(box->currentData().toInt(), 0);

    struct Step {
        QMdiSubWindow* window;
        int model;
        QString status;
    };
    // Switching windows must set the selector and status to that window's model, while the count
    // stays at the shared document's five models.
    const Step steps[] = {{first, 3, QStringLiteral("Selected: aa #2")},
                          {second, 0, QStringLiteral("Selected: zz")},
                          {first, 3, QStringLiteral("Selected: aa #2")}};
    for (const Step& step : steps) {
        frame->MdiArea()->setActiveSubWindow(step.window);
        QCOMPARE(frame->MdiArea()->activeSubWindow(), step.window);
        QCOMPARE(box->currentData().toInt(), step.model);
        QCOMPARE(box->count(), 5);
        QCOMPARE(frame->GetMessageText(), step.status);
    }
    // The first view kept model 3 through all the switches.
    QCOMPARE(firstView->m_selModel, 3);

    // The Window menu lists both, the active one checked; its entry
    // activates the other.
    QMenu* windowMenu = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->text() == QStringLiteral("&Window"))
            windowMenu = action->menu();
    QVERIFY(windowMenu != nullptr);
    // Emitted by hand, as opening the menu would, before the entries are read.
    Q_EMIT windowMenu->aboutToShow();
    QStringList listed;
    QList<QAction*> entries;
    for (QAction* action : windowMenu->actions())
        if (action->isCheckable() && action != frame->GetCommandAction(ID_WINDOW_LINKMODELS)
            && action != frame->GetCommandAction(ID_WINDOW_CHANGES)) {
            listed.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
            entries.append(action);
        }
    QCOMPARE(listed, (QStringList{QStringLiteral("&1 hmmdefs - Zorvel1:1 *"), QStringLiteral("&2 hmmdefs - Zorvel1:2")}));
    entries[1]->trigger();
    QCOMPARE(frame->MdiArea()->activeSubWindow(), second);
    // The file label's tooltip holds the document's absolute path with native separators.
    QCOMPARE(frame->GetFileLabel()->toolTip(), QDir::toNativeSeparators(QFileInfo(defs).absoluteFilePath()));

    // Closing the second window leaves the first with its plain title.
    delete second;
    // Deleting the second subwindow closes it, and with one window left the :1 suffix goes.
    QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - Zorvel1")});
}

void ShellTest::menusWithoutDocument()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance({}));  // the dialog is cancelled
    CMainFrame* frame = app.GetMainFrame();
    // With no document, only File, View and Help show.
    QCOMPARE(MenuTitles(frame), (QStringList{QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Help")}));
    QCOMPARE(MenuItems(frame, QStringLiteral("&View")),
             (QStringList{QStringLiteral("&Toolbar"), QStringLiteral("&Status Bar")}));
    // Recent File is a placeholder entry, shown while the list is empty.
    QCOMPARE(MenuItems(frame, QStringLiteral("&File")),
             (QStringList{QStringLiteral("&New\tCtrl+N"), QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("-"),
                          QStringLiteral("P&rint Setup..."), QStringLiteral("-"), QStringLiteral("Recent File"),
                          QStringLiteral("-"), QStringLiteral("E&xit")}));
    QCOMPARE(MenuItems(frame, QStringLiteral("&Help")), QStringList{QStringLiteral("&About Zorvel...")});
    QVERIFY(frame->GetModelSelector()->count() == 0);
    // Document commands still exist but are disabled.
    for (int id : {ID_VIEW_SHOWMEANS, ID_VIEW_STRETCH, ID_VIEW_CONDENCE, ID_FILE_SAVE, ID_FILE_PRINT,
                   ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        QVERIFY2(!frame->GetCommandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!frame->GetCommandAction(ID_FILE_MRU_FILE1)->isEnabled());  // the grayed "Recent File"
    // OnCommand returns false for a disabled command.
    QVERIFY(!frame->OnCommand(ID_VIEW_SHOWMEANS));
}

void ShellTest::menusWithDocument()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    // A document adds the Edit and Window menus.
    QCOMPARE(MenuTitles(frame), (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                             QStringLiteral("&Window"), QStringLiteral("&Help")}));
    QCOMPARE(MenuItems(frame, QStringLiteral("&Edit")),
             (QStringList{QStringLiteral("&Undo\tCtrl+Z"), QStringLiteral("-"), QStringLiteral("Cu&t\tCtrl+X"),
                          QStringLiteral("&Copy\tCtrl+C"), QStringLiteral("&Paste\tCtrl+V"), QStringLiteral("-"),
                          QStringLiteral("&Invert colors")}));
    QCOMPARE(MenuItems(frame, QStringLiteral("&View")),
             (QStringList{QStringLiteral("&Toolbar"), QStringLiteral("&Status Bar"), QStringLiteral("-"),
                          QStringLiteral("St&retch\tNumPad +"), QStringLiteral("&Condense\tNumPad -"),
                          QStringLiteral("&Default Scale"), QStringLiteral("-"), QStringLiteral("Show &Means\tCtrl+M"),
                          QStringLiteral("R&ange per Dimension"), QStringLiteral("Di&fference"), QStringLiteral("-"),
                          QStringLiteral("&Next Model\tCtrl+PgDn"),
                          QStringLiteral("Pre&vious Model\tCtrl+PgUp"), QStringLiteral("Re&load\tF5")}));
    QCOMPARE(MenuItems(frame, QStringLiteral("&Window")),
             (QStringList{QStringLiteral("&New Window"), QStringLiteral("&Cascade"), QStringLiteral("&Tile"),
                          QStringLiteral("&Arrange Icons"), QStringLiteral("-"), QStringLiteral("&Link Models"),
                          QStringLiteral("C&hanges")}));
    // Only the first five File items are compared, since the recent entries after them vary.
    QCOMPARE(MenuItems(frame, QStringLiteral("&File")).mid(0, 5),
             (QStringList{QStringLiteral("&New\tCtrl+N"), QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("&Close"),
                          QStringLiteral("&Save\tCtrl+S"), QStringLiteral("Save &As...")}));

    struct Row {
        int id;
        bool enabled;
        QKeySequence key;
    };
    // Undo, Cut and Paste stay disabled while Copy is enabled. Stretch and Condense answer only to
    // keypad + and -.
    const Row rows[] = {
        {ID_EDIT_UNDO, false, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {ID_EDIT_CUT, false, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ID_EDIT_COPY, true, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {ID_EDIT_PASTE, false, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {ID_VIEW_SHOWMEANS, true, QKeySequence(Qt::CTRL | Qt::Key_M)},
        {ID_VIEW_STRETCH, true, QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        {ID_VIEW_CONDENCE, true, QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
        {ID_FILE_SAVE, true, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_FILE_NEW, true, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, true, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_PRINT, true, QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    for (const Row& row : rows) {
        QAction* action = frame->GetCommandAction(row.id);
        QVERIFY2(action->isEnabled() == row.enabled, qPrintable(action->text()));
        QVERIFY2(action->shortcuts().contains(row.key), qPrintable(action->text()));
    }
    // Show Means starts checked, and its command turns it off.
    QVERIFY(frame->GetCommandAction(ID_VIEW_SHOWMEANS)->isChecked());
    QVERIFY(frame->OnCommand(ID_VIEW_SHOWMEANS));
    QVERIFY(!frame->GetCommandAction(ID_VIEW_SHOWMEANS)->isChecked());
}

void ShellTest::keypadKeysOnly()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    // The frame must be the active window for key clicks to reach the view.
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    CZorvelView* view = ActiveView(app);
    CHMMLook* look = view->GetLook();
    QCOMPARE(look->m_gridSize, 256);

    QTest::keyClick(view, Qt::Key_Plus);  // the main keyboard's + does nothing
    QCOMPARE(look->m_gridSize, 256);
    QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    // One keypad + step takes the grid from 256 to 268, and one keypad - takes it back.
    QCOMPARE(look->m_gridSize, 268);
    QTest::keyClick(view, Qt::Key_Minus);
    QCOMPARE(look->m_gridSize, 268);
    QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(look->m_gridSize, 256);  // back where Stretch started
    QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!view->m_showMeans);
}

void ShellTest::recentFilesFromOpenNotNew()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    QStringList opened;
    // Prepending leaves opened running from doc9 down to doc0, the order the recent list will hold
    // them in.
    for (int i = 0; i < 10; ++i)
        opened.prepend(fixture.WriteFile(QStringLiteral("doc%1.zvl").arg(i), QString()));
    {
        CZorvelApp app;
        fixture.Choose(defs);
        QVERIFY(app.InitInstance({}));
        // Ten opens overflow the nine slots, so doc0, opened first, and the hmmdefs added before
        // it both drop off.
        for (int i = 9; i >= 0; --i) {
            fixture.Choose(opened[i]);
            QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_OPEN));
        }
        QCOMPARE(app.GetRecentFileList().Entries(), opened.mid(0, 9));  // doc0 fell off
        const std::vector<QAction*>& mru = app.GetMainFrame()->GetRecentFileActions();
        QVERIFY(mru.front()->text().startsWith(QStringLiteral("&1 ")));
        // A menu entry is its &N prefix and a space, then at most 30 characters of shortened path.
        QVERIFY(mru.front()->text().size() <= 3 + 30);
        QVERIFY(mru.front()->text().endsWith(QStringLiteral("doc9.zvl")));
        // With entries present, the placeholder entry is hidden.
        QVERIFY(!app.GetMainFrame()->GetCommandAction(ID_FILE_MRU_FILE1)->isVisible());
        // Closed before the app goes, so the list is in the settings for the next start.
        app.GetMainFrame()->close();
    }
    // The next start reads the list back from the settings.
    CZorvelApp again;
    QVERIFY(again.InitInstance({}));
    QCOMPARE(again.GetRecentFileList().Entries(), opened.mid(0, 9));
    // ID_FILE_MRU_FILE1 + 8 is the ninth entry, doc1 (opened[8]), which then moves to the front.
    QVERIFY(again.GetMainFrame()->OnCommand(ID_FILE_MRU_FILE1 + 8));
    QCOMPARE(again.GetRecentFileList().Entries().front(), opened[8]);
}

void ShellTest::droppedFilesOpen()
{
    CShellFixture fixture;
    const QString zvl = fixture.WriteFile(QStringLiteral("dropped.zvl"), QString());
    CZorvelApp app;
    QVERIFY(app.InitInstance({}));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(zvl)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.GetMainFrame(), &enter);
    // The enter event must be accepted for the drop to be taken.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.GetMainFrame(), &drop);
    QCOMPARE(WindowTitles(app.GetMainFrame()), QStringList{QStringLiteral("dropped.zvl")});
    QCOMPARE(app.GetRecentFileList().Entries(), QStringList{zvl});
    // Dropping it again activates the open document instead of a second one.
    QApplication::sendEvent(app.GetMainFrame(), &drop);
    // A second drop of the same path leaves one window.
    QCOMPARE(app.GetMainFrame()->MdiArea()->subWindowList().size(), 1);
}

void ShellTest::saveWritesWorkspace()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    const QString target = fixture.PathOf(QStringLiteral("copy.zvl"));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), defs}));
    fixture.Choose(target);
    // A document made from a definition file has no file of its own, so Save asks for a name.
    QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_SAVE));

    QCOMPARE(fixture.m_fileRequests.size(), std::size_t{1});
    const CFileDialogRequest& request = fixture.m_fileRequests.front();
    QCOMPARE(request.m_title, QStringLiteral("Save As"));
    // Beside the definition file, with the document type's extension.
    QCOMPARE(request.m_initialName, fixture.PathOf(QStringLiteral("hmmdefs.zvl")));
    QCOMPARE(request.m_defaultExt, QStringLiteral("zvl"));
    // m_open false marks a save dialog.
    QVERIFY(!request.m_open);
    // A workspace naming the definition file beside it.
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // The workspace starts with its version line and names the definition file by its bare name,
    // since both sit in the same folder.
    QVERIFY2(text.startsWith("zorvel-workspace 1\n") && text.contains("\ndocument \"hmmdefs\"\n"), text.constData());
    // The title keeps the definition name and shows the workspace name in place of Zorvel1.
    QCOMPARE(WindowTitles(app.GetMainFrame()), QStringList{QStringLiteral("hmmdefs - copy.zvl")});
    // Both the workspace and the definition file are in the recent list, newest first.
    QCOMPARE(app.GetRecentFileList().Entries(), (QStringList{target, defs}));
    // The models stay: saving never empties the document.
    QCOMPARE(ActiveView(app)->GetLook()->m_modelSet.m_models.GetSize(), 5);
    // A second Save writes to the same file without asking.
    QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_SAVE));
    QCOMPARE(fixture.m_fileRequests.size(), std::size_t{1});
}

void ShellTest::definitionFileOpensByEveryRoute_data()
{
    QTest::addColumn<QString>("route");
    for (const char* route : {"File Open", "command line", "drop", "recent list"})
        QTest::newRow(route) << QString::fromLatin1(route);
}

void ShellTest::definitionFileOpensByEveryRoute()
{
    QFETCH(QString, route);
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    const QString empty = fixture.WriteFile(QStringLiteral("empty"), QString());  // no .zvl: not a document
    // Opens a path by the route under test. The command-line and recent-list routes use
    // OpenDocumentFile, which only the command-line route reaches, at the reopen below.
    const auto open = [&](CZorvelApp& app, const QString& path) {
        if (route == QStringLiteral("File Open")) {
            fixture.Choose(path);
            app.GetMainFrame()->OnCommand(ID_FILE_OPEN);
        } else if (route == QStringLiteral("drop")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(app.GetMainFrame(), &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(app.GetMainFrame(), &drop);
        } else {
            app.OpenDocumentFile(path);
        }
    };
    // For the recent list, a first app opens hmmdefs as a plain argument and closes, leaving it in
    // the settings under the fixture's folder.
    if (route == QStringLiteral("recent list")) {
        // Opened once and closed: the next run finds it in the list.
        CZorvelApp first;
        QVERIFY(first.InitInstance({defs}));
        first.GetMainFrame()->close();
    }
    CZorvelApp app;
    if (route == QStringLiteral("command line")) {
        // Both files as plain arguments: hmmdefs is read as a definition file, and the empty one
        // is no .zvl document.
        QVERIFY(app.InitInstance({defs, empty}));
    } else {
        // The start dialog is cancelled so that only the route under test opens files.
        fixture.Cancel();
        QVERIFY(app.InitInstance({}));
        if (route == QStringLiteral("recent list")) {
            QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_MRU_FILE1));
        } else {
            open(app, defs);
            open(app, empty);
        }
    }
    CMainFrame* frame = app.GetMainFrame();
    const QStringList titles = WindowTitles(frame);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.front(), QStringLiteral("hmmdefs - Zorvel1"));
    // Activating the first window makes its view the one checked.
    frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList(QMdiArea::CreationOrder).front());
    QCOMPARE(ActiveView(app)->GetLook()->m_modelSet.m_models.GetSize(), 5);
    QCOMPARE(frame->GetModelSelector()->count(), 5);
    QCOMPARE(app.GetRecentFileList().Entries().contains(defs), true);
    QVERIFY(fixture.m_messages.isEmpty());
    if (route == QStringLiteral("recent list"))
        return;
    // An empty file that is not a .zvl document reads as a definition file
    // with no models: no window, the notice says so.
    QCOMPARE(titles, QStringList{QStringLiteral("hmmdefs - Zorvel1")});
    // Only the empty file adds a notice entry, with the reason "holds no models".
    QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
    QCOMPARE(app.GetLoadNotice()->Entries().front().at(2), QStringLiteral("holds no models"));
    // Opening it again by the same route brings its window forward.
    open(app, defs);
    // Reopening brings the existing window forward, so there is still one window.
    QCOMPARE(frame->MdiArea()->subWindowList().size(), 1);
    QCOMPARE(frame->MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("hmmdefs - Zorvel1"));
}

// Every model file of the table of first lines is read by its content,
// whatever its name: named *.zvl it is still taken for the model file it is,
// never for a workspace. None of these first lines holds a whole model: each
// is named in the notice with the reason its own reader gives, and those
// that yield no model at all open no window.
void ShellTest::modelFilesOpenByContent()
{
    CShellFixture fixture;
    CZorvelApp app;
    fixture.Cancel();
    QVERIFY(app.InitInstance({}));
    for (const FirstLinesCase& c : kFirstLines) {
        // Rows of unknown kind are not model files and are skipped.
        if (c.kind == ModelFileKind::unknown)
            continue;
        // Every head is written under a .zvl name so that the suffix cannot decide the kind.
        const QString path = fixture.PathOf(QString::fromLatin1(c.name) + QStringLiteral(".zvl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.head.data(), static_cast<qint64>(c.head.size()));
        file.close();
        // The window count before opening, compared afterwards for kinds that must yield no
        // window.
        const int windows = static_cast<int>(app.GetMainFrame()->MdiArea()->subWindowList().size());
        app.OpenDocumentFile(path);
        // An HTK set, text or binary, cut inside a model opens on what it holds.
        if (c.kind != ModelFileKind::htkText && c.kind != ModelFileKind::htkBinary)
            QCOMPARE(static_cast<int>(app.GetMainFrame()->MdiArea()->subWindowList().size()), windows);
        const QList<QStringList> notice = app.GetLoadNotice()->Entries();
        // The newest notice entry must name this file.
        QVERIFY2(!notice.isEmpty() && notice.back().at(0) == path, c.name);
        const QString reason = notice.back().at(2);
        // The reason must never come from the workspace reader.
        QVERIFY2(!reason.contains(QStringLiteral("workspace")), qPrintable(reason));
        // Binary HTK heads report the byte they stop at, and Kaldi heads must not get an HTK
        // reader's reason.
        if (c.kind == ModelFileKind::htkBinary)  // each is cut short, and read up to its cut
            QVERIFY2(reason.contains(QStringLiteral("binary model file cut at byte")), qPrintable(reason));
        else if (c.kind == ModelFileKind::kaldiText || c.kind == ModelFileKind::kaldiBinary)
            QVERIFY2(!reason.contains(QStringLiteral("HTK")), qPrintable(reason));
    }
    QVERIFY(fixture.m_messages.isEmpty());
}

void ShellTest::saveAsRefusesFilesWithData()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    const QString other = fixture.WriteFile(QStringLiteral("notes.zvl"), QStringLiteral("mine"));
    const QString target = fixture.PathOf(QStringLiteral("copy.zvl"));
    CZorvelApp app;
    // Opened as a plain argument, the definition file becomes a document without a file of its
    // own.
    QVERIFY(app.InitInstance({defs}));
    // Each refused name is told, and the dialog comes again until a free name.
    fixture.Choose(defs);
    fixture.Choose(other);
    fixture.Choose(target);
    // Three answers are queued. hmmdefs and notes.zvl are refused, each with a message naming it,
    // and copy.zvl is taken.
    QVERIFY(app.GetMainFrame()->OnCommand(ID_FILE_SAVE_AS));
    QCOMPARE(fixture.m_fileRequests.size(), std::size_t{3});
    QCOMPARE(fixture.m_messages.size(), 2);
    QVERIFY(fixture.m_messages[0].contains(defs));
    QVERIFY(fixture.m_messages[1].contains(other));
    // Neither refused file was touched: hmmdefs keeps its byte length and notes.zvl its four
    // bytes.
    QCOMPARE(QFileInfo(defs).size(), DefinitionText(kNames).toUtf8().size());
    QCOMPARE(QFileInfo(other).size(), qint64{4});
    // The free name received a workspace.
    QVERIFY(IsWorkspaceFile(target));
    // The dialog itself is told to refuse them too.
    QVERIFY(fixture.m_fileRequests.front().m_refuse != nullptr);
    // The dialog's m_refuse gives the same verdicts: non-empty for hmmdefs, empty for copy.zvl,
    // which is now a workspace.
    QVERIFY(!fixture.m_fileRequests.front().m_refuse(defs).isEmpty());
    QVERIFY(fixture.m_fileRequests.front().m_refuse(target).isEmpty());

    // Should the document's own file gain data, Save no longer writes it.
    fixture.WriteFile(QStringLiteral("copy.zvl"), QStringLiteral("changed"));
    fixture.Cancel();
    // Once copy.zvl holds other data, Save asks again with that path proposed. The Cancel answer
    // leaves the seven bytes of "changed" as written.
    QVERIFY(!app.GetMainFrame()->OnCommand(ID_FILE_SAVE));
    QCOMPARE(QFileInfo(target).size(), qint64{7});
    QCOMPARE(fixture.m_fileRequests.back().m_initialName, target);
}

void ShellTest::closeAsksNothing()
{
    CShellFixture fixture;
    const QString defs = fixture.WriteFile(QStringLiteral("hmmdefs"), DefinitionText(kNames));
    CZorvelApp app;
    // The same file given twice makes two documents.
    QVERIFY(app.InitInstance({QStringLiteral("--load"), defs, defs}));
    CMainFrame* frame = app.GetMainFrame();
    // Close asks no questions, so no message and no dialog are recorded.
    QVERIFY(frame->OnCommand(ID_FILE_CLOSE));
    QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - Zorvel1")});
    QCOMPARE(app.GetDocTemplates().front()->GetDocuments().size(), std::size_t{1});
    QVERIFY(frame->OnCommand(ID_FILE_CLOSE));
    QVERIFY(WindowTitles(frame).isEmpty());
    // With the last document gone, the menus fall back to the three of no document, and the
    // selector empties and drops its view.
    QCOMPARE(MenuTitles(frame).size(), 3);
    QCOMPARE(frame->GetModelSelector()->count(), 0);
    QVERIFY(frame->GetSelectorView() == nullptr);
    QVERIFY(frame->close());
    QVERIFY(fixture.m_messages.isEmpty());
    QVERIFY(fixture.m_fileRequests.empty());
}

void ShellTest::brokenFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("models");
    QTest::addColumn<QString>("line");    // the notice's line column
    QTest::addColumn<QString>("reason");  // must appear in the notice's reason
    const QString good = DefinitionText({QStringLiteral("aa"), QStringLiteral("bb")});
    QTest::newRow("vector length differs") << good + QStringLiteral("~h \"cc\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 1 2\n")
                                           << 3 << QStringLiteral("33") << QStringLiteral("3 model(s)");
    QTest::newRow("invalid argument") << good + QStringLiteral("~h \"cc\"\n<BEGINHMM>\n<NUMSTATES> 1\n") << 3
                                      << QStringLiteral("31") << QStringLiteral("3 model(s)");
    QTest::newRow("file ends inside a model")
        << good + QStringLiteral("~h \"cc\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 3\n 1 2\n") << 3
        << QStringLiteral("34") << QStringLiteral("file ends inside model \"cc\": MEAN at line 33 has 2 of 3 numbers");
}

void ShellTest::nonFiniteValuesAreNoticed()
{
    // A file read to its end whose values include nan: the notice says so,
    // with the line and model of the first; the models are all there.
    CShellFixture fixture;
    QString text = DefinitionText(kNames);
    // Only the first model's mean line has a leading 0, so one nan lands in zz. Its line is 8:
    // header 1–2, ~h 3, BEGINHMM 4, NUMSTATES 5, STATE 6, MEAN 7, values 8.
    text.replace(QStringLiteral(" 0 1.0 -1.0\n"), QStringLiteral(" nan 1.0 -1.0\n"));
    const QString defs = fixture.WriteFile(QStringLiteral("nan.hmm"), text);
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), defs}));
    QVERIFY(fixture.m_messages.isEmpty());
    QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
    QCOMPARE(app.GetLoadNotice()->Entries().front(),
             (QStringList{defs, QStringLiteral("8"), QStringLiteral("1 value is not finite: first at line 8, model \"%1\"").arg(kNames[0])}));
    auto* doc = dynamic_cast<CZorvelDoc*>(app.GetMainFrame()->GetActiveDocument());
    QVERIFY(doc != nullptr);
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), kNames.size());
}

void ShellTest::brokenFile()
{
    QFETCH(QString, text);
    QFETCH(int, models);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    CShellFixture fixture;
    const QString broken = fixture.WriteFile(QStringLiteral("broken.hmm"), text);
    const QString good = fixture.WriteFile(QStringLiteral("good.hmm"), DefinitionText(kNames));
    CZorvelApp app;
    // The start dialog takes the broken file.
    fixture.Choose(broken);
    QVERIFY(app.InitInstance({}));

    // No message box: the notice lists the file, the line and the reason.
    QVERIFY(fixture.m_messages.isEmpty());
    QVERIFY(app.GetLoadNotice()->isVisible());
    QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
    const QStringList entry = app.GetLoadNotice()->Entries().front();
    QCOMPARE(entry[0], broken);
    QCOMPARE(entry[1], line);
    QVERIFY2(entry[2].contains(reason), qPrintable(entry[2]));
    CMainFrame* frame = app.GetMainFrame();
    QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("broken.hmm - Zorvel1")});
    auto* doc = dynamic_cast<CZorvelDoc*>(frame->GetActiveDocument());
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), models);
    // The model the file breaks in, and only that one, is marked in the selector.
    const QComboBox* selector = frame->GetModelSelector();
    // Each selector entry maps to its model through item data, and exactly the models flagged
    // damaged carry the suffix.
    for (int pos = 0; pos < selector->count(); ++pos) {
        const int index = selector->itemData(pos).toInt();
        QCOMPARE(selector->itemText(pos).endsWith(QStringLiteral(" (damaged)")),
                 doc->m_look.m_modelSet.m_models[index].m_damaged);
    }
    QVERIFY2(frame->GetMessageText().startsWith(QStringLiteral("broken.hmm")), qPrintable(frame->GetMessageText()));
    // The file label's tooltip ends with the document's load problem.
    QVERIFY(frame->GetFileLabel()->toolTip().endsWith(doc->GetLoadProblem()));
    // The problem shows once, in the message pane, cut at its edge when long;
    // the file pane beside it names the file.
    frame->resize(700, 500);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // Setting a long text and then the problem again checks that the problem never spills into the
    // file label.
    frame->SetMessageText(doc->GetLoadProblem() + QString(200, u'x'));
    frame->SetMessageText(doc->GetLoadProblem());
    QVERIFY(!frame->GetFileLabel()->text().contains(doc->GetLoadProblem().left(20)));
    auto* pane = frame->findChild<QLabel*>(QStringLiteral("messagePane"));
    QVERIFY(pane != nullptr);
    frame->SetMessageText(QStringLiteral("A long message: ") + QString(300, u'm'));
    // QTRY waits for the layout to settle. The pane must end left of the file label, shortening
    // its text while its tooltip keeps the whole message.
    QTRY_VERIFY(pane->geometry().right() < frame->GetFileLabel()->geometry().left());
    QVERIFY(pane->text().size() < frame->GetMessageText().size());
    QCOMPARE(pane->toolTip(), frame->GetMessageText());

    // The program goes on: another File > New with a good file works.
    fixture.Choose(good);
    QVERIFY(frame->OnCommand(ID_FILE_NEW));
    QCOMPARE(WindowTitles(frame), (QStringList{QStringLiteral("broken.hmm - Zorvel1"), QStringLiteral("good.hmm - Zorvel2")}));
    // The good file adds no notice entry.
    QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
    QCOMPARE(frame->GetModelSelector()->count(), 5);
    // Closing the notice dismisses what it listed.
    app.GetLoadNotice()->reject();
    // Rejecting the notice clears its entries.
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
}

void ShellTest::fileWithoutModelsOpensNoWindow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");    // the notice's line column
    QTest::addColumn<QString>("reason");  // must start the notice's reason
    QTest::newRow("header only") << QByteArray("~o\n<VECSIZE> 3\n") << QStringLiteral("2")
                                 << QStringLiteral("holds no models");
    // HTK's binary form: read, and its stop has no line.
    QTest::newRow("binary form") << QByteArray("~o\n:\x06\x00\x03\n", 8) << QString()
                                 << QStringLiteral("holds no models");
    // The models of an hmmdefs whose header stands in a macros file that is
    // not beside it: no window with a black page, the reader's reason.
    QByteArray headless = DefinitionText(kNames).toUtf8();
    headless.remove(0, headless.indexOf("~h"));
    QTest::newRow("no header") << headless << QStringLiteral("5")
                               << QStringLiteral("no VECSIZE before the first model");
}

// A file that yields no models used to leave a document window with an empty
// or black page; now only the notice says why.
void ShellTest::fileWithoutModelsOpensNoWindow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    CShellFixture fixture;
    const QString good = fixture.WriteFile(QStringLiteral("good.hmm"), DefinitionText(kNames));
    const QString path = fixture.WriteFile(QStringLiteral("hmmdefs"), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The same file twice: by --load at start, and by File New in a viewer that already shows the
    // good file.
    for (const bool fromCommandLine : {true, false}) {
        CZorvelApp app;
        if (fromCommandLine) {
            QVERIFY(app.InitInstance({QStringLiteral("--load"), path}));
        } else {
            fixture.Choose(good);
            QVERIFY(app.InitInstance({}));
            fixture.Choose(path);
            // File New returns false when no window is made, and the good file's window stays,
            // hence one window.
            QVERIFY(!app.GetMainFrame()->OnCommand(ID_FILE_NEW));
        }
        CMainFrame* frame = app.GetMainFrame();
        QCOMPARE(frame->MdiArea()->subWindowList().size(), fromCommandLine ? 0 : 1);
        QVERIFY(fixture.m_messages.isEmpty());
        QVERIFY(app.GetLoadNotice()->isVisible());
        QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
        const QStringList entry = app.GetLoadNotice()->Entries().front();
        QCOMPARE(entry[0], path);
        QCOMPARE(entry[1], line);
        QVERIFY2(entry[2].startsWith(reason), qPrintable(entry[2]));
        // A file that yields no models never enters the recent list.
        QVERIFY(!app.GetRecentFileList().Entries().contains(path));
    }
}

void ShellTest::invalidArgumentLeavesNoHalfWindow()
{
    // A definition file that makes the reader raise the invalid-argument
    // error at its very first model: a whole window, no models, one warning.
    CShellFixture fixture;
    // NUMSTATES 0 on the very first model.
    const QString broken = fixture.WriteFile(
        QStringLiteral("bad.hmm"), QStringLiteral("~o\n<VECSIZE> 3\n~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 0\n"));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), broken}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(fixture.m_messages.isEmpty());
    QCOMPARE(app.GetLoadNotice()->Entries().size(), 1);
    QCOMPARE(frame->MdiArea()->subWindowList().size(), 1);
    QVERIFY(frame->GetActiveView() != nullptr);
    QVERIFY(frame->GetActiveView()->GetDocument() != nullptr);
    // grab paints the view off screen, so painting with no model is exercised.
    frame->GetActiveView()->grab();  // paints without a model
    // Stretch still runs on the empty view.
    QVERIFY(frame->OnCommand(ID_VIEW_STRETCH));
}

void ShellTest::twoApplicationsKeepApart()
{
    // Two viewers in one process: a document reports its load problems to
    // the notice of the viewer that made it, and a closed window is
    // forgotten by its own main window only.
    CShellFixture fixture;
    const QString good = fixture.WriteFile(QStringLiteral("good.hmm"), DefinitionText(kNames));
    const QString noModels =
        fixture.WriteFile(QStringLiteral("nomodels.hmm"), QStringLiteral("~o\n<VECSIZE> 3\n"));
    CZorvelApp first;
    QVERIFY(first.InitInstance({QStringLiteral("--load"), good}));
    CZorvelApp second;
    QVERIFY(second.InitInstance({QStringLiteral("--load"), good}));
    CMainFrame* firstFrame = first.GetMainFrame();
    CMainFrame* secondFrame = second.GetMainFrame();
    // The second viewer's document menus, kept to check that they survive the first viewer closing
    // its document.
    const QStringList documentMenus = MenuTitles(secondFrame);
    QVERIFY(documentMenus.size() > 3);

    fixture.Choose(noModels);
    // The notice goes to the first viewer only, and neither recent list gains the file.
    QVERIFY(!firstFrame->OnCommand(ID_FILE_NEW));  // no models: no window
    QCOMPARE(first.GetLoadNotice()->Entries().size(), 1);
    QCOMPARE(first.GetLoadNotice()->Entries().front().front(), noModels);
    QVERIFY(second.GetLoadNotice()->Entries().isEmpty());
    QCOMPARE(first.GetRecentFileList().Entries(), QStringList{good});
    QCOMPARE(second.GetRecentFileList().Entries(), QStringList{good});

    QVERIFY(firstFrame->OnCommand(ID_FILE_CLOSE));
    QVERIFY(WindowTitles(firstFrame).isEmpty());
    QVERIFY(firstFrame->GetActiveView() == nullptr);
    QCOMPARE(MenuTitles(firstFrame).size(), 3);
    // The second viewer keeps its window, its view and its menus.
    QCOMPARE(WindowTitles(secondFrame), QStringList{QStringLiteral("good.hmm - Zorvel1")});
    QVERIFY(secondFrame->GetActiveView() != nullptr);
    QCOMPARE(MenuTitles(secondFrame), documentMenus);
    QVERIFY(secondFrame->OnCommand(ID_VIEW_STRETCH));
}

void ShellTest::twoApplicationsKeepTheirSelectors()
{
    // Two viewers in one process: the views of each refill the model
    // selector of their own viewer only.
    CShellFixture fixture;
    const QStringList firstModels{QStringLiteral("aa"), QStringLiteral("bb")};
    const QStringList secondModels{QStringLiteral("xx")};
    const QStringList laterModels{QStringLiteral("pp"), QStringLiteral("qq"), QStringLiteral("rr")};
    const QString firstDefs = fixture.WriteFile(QStringLiteral("first.hmm"), DefinitionText(firstModels));
    const QString secondDefs = fixture.WriteFile(QStringLiteral("second.hmm"), DefinitionText(secondModels));
    const QString laterDefs = fixture.WriteFile(QStringLiteral("later.hmm"), DefinitionText(laterModels));
    CZorvelApp first;
    QVERIFY(first.InitInstance({QStringLiteral("--load"), firstDefs}));
    CZorvelApp second;
    QVERIFY(second.InitInstance({QStringLiteral("--load"), secondDefs}));
    CMainFrame* firstFrame = first.GetMainFrame();
    QComboBox* firstBox = firstFrame->GetModelSelector();
    QComboBox* secondBox = second.GetMainFrame()->GetModelSelector();
    // The names are already in sorted order, so the selector texts equal the lists.
    QCOMPARE(SelectorTexts(firstBox), firstModels);
    QCOMPARE(SelectorTexts(secondBox), secondModels);

    // A document opened in the first viewer fills the first selector only.
    fixture.Choose(laterDefs);
    QVERIFY(firstFrame->OnCommand(ID_FILE_NEW));
    QCOMPARE(SelectorTexts(firstBox), laterModels);
    // The first frame's selector follows its new active view, and the second frame's stays with
    // its own.
    QCOMPARE(firstFrame->GetSelectorView(), ActiveView(first));
    QCOMPARE(SelectorTexts(secondBox), secondModels);
    QCOMPARE(second.GetMainFrame()->GetSelectorView(), ActiveView(second));

    // Back on the first document's window, the first selector lists its
    // models again; the second still lists its own.
    const QList<QMdiSubWindow*> windows = firstFrame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), 2);
    // Activating the first window again refills the first selector with that document's models.
    firstFrame->MdiArea()->setActiveSubWindow(windows.front());
    QCOMPARE(SelectorTexts(firstBox), firstModels);
    QCOMPARE(SelectorTexts(secondBox), secondModels);
}

void ShellTest::documentWindowsCarryTheDocumentIcon()
{
    CShellFixture fixture;
    CZorvelApp app;
    QVERIFY(app.InitInstance(fixture.LoadArguments(DefinitionText(kNames))));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(frame->OnCommand(ID_WINDOW_NEW));
    // The 16-pixel document icon must differ from the main window's, so the check below cannot
    // pass merely because the windows inherit the main icon.
    const QImage documentIcon = QIcon(QStringLiteral(":/icons/zorvel-doc-16.png")).pixmap(16, 16).toImage();
    QVERIFY(documentIcon != frame->windowIcon().pixmap(16, 16).toImage());
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
    QCOMPARE(windows.size(), 2);
    // Both the first window and the one made by New Window carry the document icon.
    for (const QMdiSubWindow* window : windows)
        QCOMPARE(window->windowIcon().pixmap(16, 16).toImage(), documentIcon);
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
