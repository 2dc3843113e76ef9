// Definition files as a user meets them on a real X server: chosen in the real
// file dialog by typing or from its list, opened from the command line and
// the recent list, never written over by Save or Save As, and start-up with
// files that cannot be read. The dialogs are Qt's own, driven by typed keys
// and mouse clicks; nothing is answered through the program's seams.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/DocumentFiles.h"
#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCompleter>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The example model set made by examples/make_example.py: 42 models.
const QString kExample = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/hmmdefs");
constexpr int kExampleModels = 42;

QByteArray Hash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The modal window of type T once it is up; nullptr on time-out.
template <class T>
T* WaitForModal(int ms = 10000)
{
    T* found = nullptr;
    xinput::WaitFor(
        [&found] {
            found = qobject_cast<T*>(QApplication::activeModalWidget());
            return found != nullptr && found->isVisible();
        },
        ms);
    return found;
}

QLineEdit* NameEdit(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types text into the dialog's file name field in place of what it holds.
bool TypeName(QFileDialog* dialog, const QString& text)
{
    return desktop::TypeFileName(dialog, text);
}


// Rejects whatever modal windows are still up after ms: a failed step must
// not leave the test waiting in a dialog for ever.
void EndModalsAfter(int ms)
{
    xinput::Later(ms, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
    });
}

QStringList WindowTitles(const CMainFrame* frame)
{
    QStringList titles;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles.append(window->windowTitle());
    return titles;
}

int ActiveModelCount(const CMainFrame* frame)
{
    const auto* doc = dynamic_cast<const CZorvelDoc*>(frame->GetActiveDocument());
    return doc != nullptr ? doc->m_look.m_modelSet.m_models.GetSize() : -1;
}

// Opens popup of the menu bar with the mouse and clicks the item that pick
// chooses. The item's action may run a modal dialog: act in it through Later.
bool ClickMenuItem(CMainFrame* frame, const QString& popup, const std::function<bool(QAction*)>& pick)
{
    QMenuBar* bar = frame->menuBar();
    QAction* popupAction = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == popup)
            popupAction = action;
    if (popupAction == nullptr || !xinput::Focus(frame))
        return false;
    if (!xinput::Click(bar, bar->actionGeometry(popupAction).center()))
        return false;
    QMenu* menu = popupAction->menu();
    if (!xinput::WaitFor([menu] { return menu->isVisible(); }))
        return false;
    for (QAction* action : menu->actions())
        if (action->isVisible() && pick(action))
            return xinput::Click(menu, menu->actionGeometry(action).center());
    return false;
}

}  // namespace

class DefinitionFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newDialogOpensExtensionlessFile_data();
    void newDialogOpensExtensionlessFile();
    void saveNeverWritesOverDefinitionFile_data();
    void saveNeverWritesOverDefinitionFile();
    void recentListReopensDefinitionFile();
    void startUpWithBadFilesShowsOneNotice();

private:
    // A folder hmm3 with a copy of the example as "hmmdefs".
    QString MakeModelFolder();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void DefinitionFilesTest::init()
{
    // Each journey starts without settings: no recent files.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Brantlow"))
        .removeRecursively();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString DefinitionFilesTest::MakeModelFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("hmm3"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/hmmdefs");
    QFile::copy(kExample, path);
    return path;
}

void DefinitionFilesTest::newDialogOpensExtensionlessFile_data()
{
    QTest::addColumn<bool>("fromList");
    QTest::addColumn<bool>("inFolder");  // the name typed alone, once in its folder
    QTest::newRow("typed path") << false << false;
    QTest::newRow("typed name in its folder") << false << true;
    QTest::newRow("All Files list") << true << true;
}

void DefinitionFilesTest::newDialogOpensExtensionlessFile()
{
    QFETCH(bool, fromList);
    QFETCH(bool, inFolder);
    const QString defs = MakeModelFolder();
    // A document beside it must not be taken for the typed name.
    QFile(defs + QStringLiteral(".zvl")).open(QIODevice::WriteOnly);
    const QString folder = QFileInfo(defs).absolutePath();

    QString filterAtStart;
    bool listed = false;
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        filterAtStart = dialog->selectedNameFilter();
        if (inFolder) {
            // Into the folder by its typed path.
            QVERIFY(TypeName(dialog, folder));
            QVERIFY(xinput::Key(QStringLiteral("Return")));
            // The name field's completions may still be up over the list.
            if (QCompleter* completer = NameEdit(dialog)->completer();
                completer != nullptr && completer->popup()->isVisible())
                QVERIFY(xinput::Key(QStringLiteral("Escape")));
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->directory().absolutePath(), folder);
        }
        if (!fromList) {
            QVERIFY(TypeName(dialog, inFolder ? QStringLiteral("hmmdefs") : defs));
            QVERIFY(xinput::Key(QStringLiteral("Return")));
            return;
        }
        // The dialog shows its files as a list or as details, whichever it chose.
        QAbstractItemView* view = nullptr;
        for (const char* name : {"listView", "treeView"})
            if (auto* each = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name)); each && each->isVisible())
                view = each;
        QVERIFY(view != nullptr);
        QModelIndex item;
        listed = xinput::WaitFor([&] {
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex index = view->model()->index(row, 0, root);
                if (index.data().toString() == QStringLiteral("hmmdefs"))
                    item = index;
            }
            return item.isValid();
        });
        QVERIFY(listed);
        view->scrollTo(item);
        QTest::qWait(300);  // the folder's listing settles
        QVERIFY(xinput::Click(view->viewport(), view->visualRect(item).center()));
        QVERIFY(xinput::WaitFor([dialog] { return NameEdit(dialog)->text() == QStringLiteral("hmmdefs"); }));
        QVERIFY(xinput::Key(QStringLiteral("Return")));
    });
    EndModalsAfter(60000);
    CZorvelApp app;
    QVERIFY(app.InitInstance({}));

    QCOMPARE(filterAtStart, QStringLiteral("All Files (*)"));
    if (fromList)
        QVERIFY(listed);
    CMainFrame* frame = app.GetMainFrame();
    QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - Zorvel1")});
    QCOMPARE(ActiveModelCount(frame), kExampleModels);
    QCOMPARE(app.GetRecentFileList().Entries(), QStringList{defs});
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
}

void DefinitionFilesTest::saveNeverWritesOverDefinitionFile_data()
{
    QTest::addColumn<bool>("saveAs");     // File > Save As from the menu; else Ctrl+S
    QTest::addColumn<QString>("typed");   // typed in place of the proposed name; empty: keep it
    QTest::newRow("Save keeps the proposed name") << false << QString();
    QTest::newRow("Save onto the definition file") << false << QStringLiteral("hmmdefs");
    QTest::newRow("Save As onto the definition file") << true << QStringLiteral("hmmdefs");
}

void DefinitionFilesTest::saveNeverWritesOverDefinitionFile()
{
    QFETCH(bool, saveAs);
    QFETCH(QString, typed);
    const QString defs = MakeModelFolder();
    const QByteArray before = Hash(defs);
    QVERIFY(!before.isEmpty());
    CZorvelApp app;
    QVERIFY(app.InitInstance({defs}));  // zorvel FILE
    CMainFrame* frame = app.GetMainFrame();
    QCOMPARE(ActiveModelCount(frame), kExampleModels);

    QString proposed;
    QString proposedFolder;
    QString refusal;
    bool dialogStayed = false;
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        proposed = NameEdit(dialog)->text();
        proposedFolder = dialog->directory().absolutePath();
        if (typed.isEmpty()) {
            QVERIFY(xinput::Focus(dialog));
            QVERIFY(xinput::Key(QStringLiteral("Return")));
            return;
        }
        QVERIFY(TypeName(dialog, typed));
        desktop::WhenModal<QMessageBox>([&, dialog](QMessageBox* box) {
            refusal = box->text();
            QVERIFY(xinput::Focus(box));
            QVERIFY(xinput::Key(QStringLiteral("Return")));
            // Back in the dialog, which stays open for another name.
            dialogStayed = WaitForModal<QFileDialog>() == dialog;
            QVERIFY(xinput::Focus(dialog));
            QVERIFY(xinput::Key(QStringLiteral("Escape")));
        });
        QVERIFY(xinput::Key(QStringLiteral("Return")));
    });
    EndModalsAfter(60000);
    if (saveAs) {
        QVERIFY(ClickMenuItem(frame, QStringLiteral("&File"),
                              [](QAction* action) { return action->text() == QStringLiteral("Save &As..."); }));
    } else {
        QVERIFY(xinput::Focus(frame));
        QVERIFY(xinput::Key(QStringLiteral("ctrl+s")));
    }
    QVERIFY(xinput::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));

    QCOMPARE(Hash(defs), before);
    QCOMPARE(proposed, QStringLiteral("hmmdefs.zvl"));
    QCOMPARE(proposedFolder, QFileInfo(defs).absolutePath());
    const QString document = defs + QStringLiteral(".zvl");
    if (typed.isEmpty()) {
        QVERIFY(IsWorkspaceFile(document));
        QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - hmmdefs.zvl")});
        QCOMPARE(ActiveModelCount(frame), kExampleModels);
    } else {
        QVERIFY2(refusal.contains(QDir::toNativeSeparators(defs)), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("does not replace")), qPrintable(refusal));
        QVERIFY(dialogStayed);
        QVERIFY(!QFileInfo::exists(document));
        QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - Zorvel1")});
    }
}

void DefinitionFilesTest::recentListReopensDefinitionFile()
{
    const QString defs = MakeModelFolder();
    CZorvelApp app;
    QVERIFY(app.InitInstance({defs}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(ClickMenuItem(frame, QStringLiteral("&File"),
                          [](QAction* action) { return action->text() == QStringLiteral("&Close"); }));
    QVERIFY(xinput::WaitFor([frame] { return frame->MdiArea()->subWindowList().isEmpty(); }));

    // The list is kept in the ordinary settings file.
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Brantlow/Zorvel.conf");
    QFile file(conf);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(conf));
    const QByteArray settings = file.readAll();
    QVERIFY(settings.contains("[Recent%20File%20List]"));
    QVERIFY(settings.contains("File1=" + defs.toUtf8()));

    QVERIFY(ClickMenuItem(frame, QStringLiteral("&File"),
                          [](QAction* action) { return action->text().startsWith(QStringLiteral("&1 ")); }));
    QVERIFY(xinput::WaitFor([frame] { return frame->MdiArea()->subWindowList().size() == 1; }));
    QCOMPARE(WindowTitles(frame), QStringList{QStringLiteral("hmmdefs - Zorvel2")});
    QCOMPARE(ActiveModelCount(frame), kExampleModels);
    QCOMPARE(frame->GetModelSelector()->count(), kExampleModels);
    QCOMPARE(app.GetRecentFileList().Entries(), QStringList{defs});
}

void DefinitionFilesTest::startUpWithBadFilesShowsOneNotice()
{
    const QString good = MakeModelFolder();
    const QString missing = m_dir->filePath(QStringLiteral("hmm4/hmmdefs"));
    const QString broken = m_dir->filePath(QStringLiteral("broken"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("~o\n<VECSIZE> 39\n~h \"aa\"\n<BEGINHMM>\n<NUMSTATES> 0\n");
    file.close();

    // A modal box would stop the start-up; note it and take it away.
    bool modalSeen = false;
    QTimer watchdog;
    watchdog.setInterval(100);
    connect(&watchdog, &QTimer::timeout, this, [&modalSeen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalSeen = true;
            modal->close();
        }
    });
    watchdog.start();
    CZorvelApp app;
    QVERIFY(app.InitInstance({good, missing, broken}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    CLoadNotice* notice = app.GetLoadNotice();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QVERIFY(!modalSeen);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!notice->isModal());

    const QStringList titles = WindowTitles(frame);
    QVERIFY2(titles.contains(QStringLiteral("hmmdefs - Zorvel1")), qPrintable(titles.join(u',')));
    QVERIFY(!titles.contains(QStringLiteral("hmmdefs - Zorvel2")));  // nothing for the missing file
    QStringList named;
    for (const QStringList& entry : notice->Entries())
        named.append(entry.front());
    QCOMPARE(named, (QStringList{QDir::toNativeSeparators(missing), QDir::toNativeSeparators(broken)}));
    QCOMPARE(notice->Entries().back().at(1), QStringLiteral("5"));

    // The main window takes keys while the notice is up; Escape dismisses the notice.
    QAction* showMeans = frame->GetCommandAction(ID_VIEW_SHOWMEANS);
    const bool meansBefore = showMeans->isChecked();
    QVERIFY(xinput::Focus(frame));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+m")));
    QVERIFY(xinput::WaitFor([&] { frame->UpdateCommandUI(); return showMeans->isChecked() != meansBefore; }));
    QVERIFY(xinput::Focus(notice));
    QVERIFY(xinput::Key(QStringLiteral("Escape")));
    QVERIFY(xinput::WaitFor([notice] { return !notice->isVisible(); }));
    QVERIFY(!modalSeen);
}

QTEST_MAIN(DefinitionFilesTest)
#include "DefinitionFilesTest.moc"
