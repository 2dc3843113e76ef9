// The document / view layer and the seams of its dialogs: documents know
// their views, updates skip the sender, files go through Serialize, and every
// question to the user can be answered by a test.
#include "platform/docview/ChildFrm.h"
#include "platform/docview/DocView.h"
#include "platform/docview/Seams.h"
#include "platform/gdi/Prompts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// View that counts its draws and updates, so tests can see whether the document and print paths
// reached it.
class CTestView : public CView {
public:
    void OnDraw(CDC* dc) override
    {
        ++m_draws;
        // GetPainter can yield null, so the fill is skipped then, but the draw is still counted.
        if (QPainter* p = dc->GetPainter())
            p->fillRect(QRect(0, 0, 100, 100), Qt::black);
    }
    void OnUpdate(CView* sender, long hint, void* hintObject) override
    {
        ++m_updates;
        CView::OnUpdate(sender, hint, hintObject);
    }
    int m_draws = 0;
    int m_updates = 0;
};

// Writes "zorvel" on storing and reads everything back on loading.
class CTestDocument : public CDocument {
public:
    // Storing writes a fixed token; loading reads the whole device into m_read so a test can
    // compare the bytes.
    void Serialize(QIODevice& file, bool storing) override
    {
        if (storing)
            file.write("zorvel");
        else
            m_read = file.readAll();
    }
    // Counting calls lets tests see whether opening cleared the old contents.
    void DeleteContents() override { ++m_deletes; }
    QByteArray m_read;
    int m_deletes = 0;
};

// Answers every message box with IDOK and keeps the texts; restores the
// previous hook when it goes.
struct MessageRecorder {
    MessageRecorder()
    {
        // SetMessageBoxHook hands back the hook it replaces; every message box is answered IDOK
        // and its text is recorded.
        m_previous = SetMessageBoxHook([this](const QString& text, unsigned int) {
            m_texts << text;
            return IDOK;
        });
    }
    // Putting the earlier hook back keeps one test's recorder from answering another test's
    // messages.
    ~MessageRecorder() { SetMessageBoxHook(m_previous); }
    QStringList m_texts;
    MessageBoxHook m_previous;
};

}  // namespace

// Each private slot is run by QTest as one test; a slot ending in _data supplies the rows for the
// slot of the same name.
class DocViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updateAllViewsSkipsSender();
    void viewAndDocumentForgetEachOther();
    void openReadsThroughSerialize();
    void openMissingFileFails();
    void saveWritesThroughSerialize();
    void fileDialogSeamGetsTheRequest();
    void lowerLayerPromptsReachTheSeams();
    void fileDialogListsEachPair_data();
    void fileDialogListsEachPair();
    void printToPdfDrawsThePage();
    void printDialogSeamDecides_data();
    void printDialogSeamDecides();
    void printPreviewSeamPaintsPages();
    void printingNeverReplacesAModelFile();
    void previewOfAPrinterAimedAtAModelFileStillPaints();
    void sourceNamesTakeTheFoldersThatTellThemApart_data();
    void sourceNamesTakeTheFoldersThatTellThemApart();
};

void DocViewTest::updateAllViewsSkipsSender()
{
    CTestDocument doc;
    CTestView a;
    CTestView b;
    CTestView c;
    for (CTestView* v : {&a, &b, &c})
        doc.AddView(v);
    // The sender is skipped, so a gets nothing while b and c get one update each.
    doc.UpdateAllViews(&a);
    QCOMPARE(a.m_updates, 0);
    QCOMPARE(b.m_updates, 1);
    QCOMPARE(c.m_updates, 1);
    // With a null sender every view is updated, a included.
    doc.UpdateAllViews(nullptr);
    QCOMPARE(a.m_updates, 1);
    // AddView also gives the view its back pointer to the document.
    QCOMPARE(b.GetDocument(), &doc);
}

void DocViewTest::viewAndDocumentForgetEachOther()
{
    auto doc = std::make_unique<CTestDocument>();
    auto kept = std::make_unique<CTestView>();
    {
        // When this view is destroyed at the end of the block the document drops it from its list,
        // so the next update reaches only the kept view.
        CTestView gone;
        doc->AddView(kept.get());
        doc->AddView(&gone);
        QCOMPARE(doc->GetViews().size(), std::size_t(2));
    }
    QCOMPARE(doc->GetViews().size(), std::size_t(1));
    doc->UpdateAllViews(nullptr);
    QCOMPARE(kept->m_updates, 1);
    // Destroying the document clears the remaining view's back pointer instead of leaving it
    // dangling.
    doc.reset();
    QCOMPARE(kept->GetDocument(), nullptr);
}

void DocViewTest::openReadsThroughSerialize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zvl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    CTestDocument doc;
    // The flag is set first so the test can see that a successful open clears it.
    doc.SetModifiedFlag();
    QVERIFY(doc.OnOpenDocument(path));
    QCOMPARE(doc.m_read, QByteArray("hello"));
    // Opening clears the contents exactly once before Serialize reads the file.
    QCOMPARE(doc.m_deletes, 1);
    QVERIFY(!doc.IsModified());
}

void DocViewTest::openMissingFileFails()
{
    MessageRecorder messages;
    QTemporaryDir dir;
    CTestDocument doc;
    // A missing file makes the open fail with one fixed message, before DeleteContents, so the
    // current contents survive.
    QVERIFY(!doc.OnOpenDocument(dir.filePath(QStringLiteral("missing.zvl"))));
    QCOMPARE(messages.m_texts, QStringList{QStringLiteral("Failed to open document.")});
    QCOMPARE(doc.m_deletes, 0);
}

void DocViewTest::saveWritesThroughSerialize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.zvl"));
    CTestDocument doc;
    // Marked modified so the successful save can be seen to clear the flag.
    doc.SetModifiedFlag();
    QVERIFY(doc.OnSaveDocument(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("zorvel"));
    QVERIFY(!doc.IsModified());

    MessageRecorder messages;
    // The folder does not exist, so the file cannot be created and the save fails with one fixed
    // message.
    QVERIFY(!doc.OnSaveDocument(dir.filePath(QStringLiteral("no/such/dir/c.zvl"))));
    QCOMPARE(messages.m_texts, QStringList{QStringLiteral("Failed to save document.")});
}

void DocViewTest::fileDialogSeamGetsTheRequest()
{
    CFileDialogRequest seen;
    // The hook copies the request it receives and answers a fixed path; PromptForFile returns that
    // answer unchanged.
    const FileDialogHook previous = SetFileDialogHook([&seen](const CFileDialogRequest& request) {
        seen = request;
        return std::optional<QString>(QStringLiteral("/tmp/hmmdefs"));
    });
    CFileDialogRequest request;
    request.m_title = QStringLiteral("Open");
    request.m_filters = {{QStringLiteral("Zorvel"), QStringLiteral("*.zvl")},
                         {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    request.m_defaultExt = QStringLiteral("zvl");
    request.m_mustExist = true;
    QCOMPARE(PromptForFile(request), std::optional<QString>(QStringLiteral("/tmp/hmmdefs")));
    QCOMPARE(seen.m_title, QStringLiteral("Open"));
    QCOMPARE(seen.m_filters.size(), std::size_t(2));
    QVERIFY(seen.m_mustExist);

    // An empty answer comes back from PromptForFile as no value.
    SetFileDialogHook([](const CFileDialogRequest&) { return std::optional<QString>(); });
    QVERIFY(!PromptForFile(request).has_value());
    SetFileDialogHook(previous);
}

void DocViewTest::lowerLayerPromptsReachTheSeams()
{
    // With the widget dialogs installed, the hook still answers first.
    InstallWidgetPrompts();
    CFileDialogRequest seen;
    const FileDialogHook previousDialog = SetFileDialogHook([&seen](const CFileDialogRequest& request) {
        seen = request;
        return std::optional<QString>(QStringLiteral("/tmp/picture.bmp"));
    });
    CFileDialogRequest request;
    request.m_filters = {{QStringLiteral("Image files (*.DIB, *.BMP)"), QStringLiteral("*.DIB;*.BMP")},
                         {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")}};
    request.m_mustExist = true;
    QCOMPARE(PromptForFile(request), std::optional<QString>(QStringLiteral("/tmp/picture.bmp")));
    // The test never sets m_open, yet the hook sees it true.
    QVERIFY(seen.m_open);
    QVERIFY(seen.m_mustExist);
    QCOMPARE(seen.m_filters.size(), std::size_t(2));
    // the patterns come from the pair, not from the comma-separated name
    QCOMPARE(FileDialogFilters(seen).front(), QStringLiteral("Image files (*.DIB *.BMP)"));

    MessageRecorder messages;
    // A message raised through ShowMessage reaches the same message box hook as the document
    // layer's messages.
    ShowMessage(QStringLiteral("Failed to save file"));
    QCOMPARE(messages.m_texts, QStringList{QStringLiteral("Failed to save file")});

    SetFileDialogHook(previousDialog);
    // Clearing the message handler and the file dialog after restoring the hook keeps the widget
    // prompts out of later tests.
    SetMessageHandler({});
    InstallFileDialog(nullptr);
}

void DocViewTest::fileDialogListsEachPair_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("listed");
    QTest::newRow("plain name") << "Zorvel" << "*.zvl" << "Zorvel (*.zvl)";
    // A name that already ends with its patterns in brackets is listed as it is, without a second
    // bracket.
    QTest::newRow("name with its patterns") << "All Files (*)" << "*" << "All Files (*)";
    QTest::newRow("dotted pattern") << "All files (*.*)" << "*.*" << "All files (*.*)";
    // Patterns split by ';' are joined by blanks and replace the bracket in the name, so
    // "*.DIB;*.BMP" becomes "Image files (*.DIB *.BMP)".
    QTest::newRow("patterns by ';'") << "Image files (*.DIB, *.BMP)" << "*.DIB;*.BMP"
                                     << "Image files (*.DIB *.BMP)";
    // Blank-separated patterns are kept as they are and put in brackets after the plain name.
    QTest::newRow("patterns by blanks") << "Images" << "*.png *.bmp" << "Images (*.png *.bmp)";
}

void DocViewTest::fileDialogListsEachPair()
{
    // Qt takes the patterns from the brackets of the listed text, so those
    // must be the pair's patterns, blank-separated.
    QFETCH(QString, description);
    QFETCH(QString, patterns);
    QFETCH(QString, listed);
    CFileDialogRequest request;
    // A fixed first pair shows that each pair yields one entry, in the order given.
    request.m_filters = {{QStringLiteral("First"), QStringLiteral("*.a")}, {description, patterns}};
    QCOMPARE(FileDialogFilters(request), (QStringList{QStringLiteral("First (*.a)"), listed}));
}

void DocViewTest::printToPdfDrawsThePage()
{
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    CTestView view;
    // Printing to a PDF printer succeeds and draws the view exactly once.
    QVERIFY(view.PrintTo(&printer));
    QCOMPARE(view.m_draws, 1);
    // A non-empty output file shows the page was really written.
    QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
}

void DocViewTest::printDialogSeamDecides_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("printed") << true;
    QTest::newRow("cancelled") << false;
}

void DocViewTest::printDialogSeamDecides()
{
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dialog.pdf"));
    // The hook takes the place of the print dialog: it aims the printer at a PDF in the temporary
    // folder and gives the row's answer.
    const PrintDialogHook previous = SetPrintDialogHook([&](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return accepted;
    });
    CTestView view;
    view.OnFilePrint();
    SetPrintDialogHook(previous);
    // The shared printer from AfxGetPrinter loses its file name here, so later prints do not aim
    // at this soon-deleted folder.
    AfxGetPrinter().setOutputFileName(QString());
    QCOMPARE(view.m_draws, accepted ? 1 : 0);
    // A cancelled dialog means no draw and no file; an accepted one means one draw and the PDF.
    QCOMPARE(QFile::exists(path), accepted);
}

void DocViewTest::printPreviewSeamPaintsPages()
{
    QTemporaryDir dir;
    const PrintPreviewHook previous =
        SetPrintPreviewHook([&](QPrinter*, const std::function<void(QPrinter*)>& paint) {
            QPrinter preview;
            preview.setOutputFormat(QPrinter::PdfFormat);
            preview.setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
            paint(&preview);
            paint(&preview);  // the preview asks again, e.g. after a zoom
        });
    CTestView view;
    view.OnFilePrintPreview();
    SetPrintPreviewHook(previous);
    QCOMPARE(view.m_draws, 2);
}

namespace {

// A definition file in dir; its SHA-256 in sha.
QString ModelFile(const QTemporaryDir& dir, QByteArray* sha)
{
    // The file is named hmmdefs so the print checks treat it as a model file, as the expected
    // messages show.
    const QString path = dir.filePath(QStringLiteral("hmmdefs"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The content is what the print path must recognise as a model, judging by the message the
    // tests expect.
    const QByteArray text = "~o\n<VECSIZE> 2 <USER>\n~h \"aa\"\n<BEGINHMM>\n";
    file.write(text);
    *sha = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    return path;
}

QByteArray Sha(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which never equals a real SHA-256.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// A definition file in a folder of its own and a printer set to write a PDF
// to it.
struct CPrinterAimedAtModel {
    QTemporaryDir dir;
    QByteArray sha;  // of the definition file
    // Members are initialised in declaration order, so dir and sha exist before ModelFile writes
    // into the folder and fills sha.
    QString defs = ModelFile(dir, &sha);
    QPrinter printer;

    CPrinterAimedAtModel()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The PDF output is aimed at the model file itself.
        printer.setOutputFileName(defs);
    }
};

}  // namespace

// Every way of printing ends in the same pages: aimed at a file that holds a
// model, none of them opens it; the message names the file.
void DocViewTest::printingNeverReplacesAModelFile()
{
    CPrinterAimedAtModel aimed;
    MessageRecorder messages;
    CTestView view;
    // PrintTo refuses a printer aimed at the model file and returns false; this is the first
    // recorded message.
    QVERIFY(!view.PrintTo(&aimed.printer));

    // The dialog hook also aims the chosen printer at the model file, which gives the second
    // message.
    const PrintDialogHook previous = SetPrintDialogHook([&](QPrinter* chosen) {
        chosen->setOutputFormat(QPrinter::PdfFormat);
        chosen->setOutputFileName(aimed.defs);
        return true;
    });
    view.OnFilePrint();
    SetPrintDialogHook(previous);
    AfxGetPrinter().setOutputFileName(QString());

    // Neither way drew a page, and the unchanged hash shows the model file was not overwritten.
    QCOMPARE(view.m_draws, 0);
    QCOMPARE(Sha(aimed.defs), aimed.sha);
    QCOMPARE(messages.m_texts.size(), 2);
    for (const QString& text : messages.m_texts)
        QVERIFY2(text.startsWith(aimed.defs + QStringLiteral(" holds HMM definitions or macros")), qPrintable(text));
}

// The preview paints through its own engine, whatever file the printer names;
// only its print button writes, and that is refused.
void DocViewTest::previewOfAPrinterAimedAtAModelFileStillPaints()
{
    CPrinterAimedAtModel aimed;
    MessageRecorder messages;
    CTestView view;
    QPrintPreviewWidget preview(&aimed.printer);
    QStringList seen;
    // For each request the lambda records which file the target would write to, then draws into
    // it.
    connect(&preview, &QPrintPreviewWidget::paintRequested, &view, [&](QPrinter* target) {
        seen << PrintOutputFile(*target);
        view.PrintTo(target);
    });
    preview.updatePreview();
    // The preview's own engine names no output file, so the one request draws without any message.
    QCOMPARE(seen, QStringList{QString()});
    QCOMPARE(view.m_draws, 1);
    QVERIFY(messages.m_texts.isEmpty());
    // print() hands over the real printer, aimed at the model file; PrintTo refuses it, so the
    // draw count stays 1 and one message is recorded.
    preview.print();
    QCOMPARE(seen.last(), aimed.defs);
    QCOMPARE(view.m_draws, 1);
    QCOMPARE(messages.m_texts.size(), 1);
    QCOMPARE(Sha(aimed.defs), aimed.sha);
}

void DocViewTest::sourceNamesTakeTheFoldersThatTellThemApart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("name");
    const QString hmm9 = QStringLiteral("/exp/hmm9/hmmdefs");
    QTest::newRow("alone") << hmm9 << QStringList() << QStringLiteral("hmmdefs");
    QTest::newRow("other file names") << hmm9 << QStringList{QStringLiteral("/exp/hmm9/macros")}
                                      << QStringLiteral("hmmdefs");
    // The names share the file name, so the one folder that differs, hmm9, is added.
    QTest::newRow("another folder") << hmm9 << QStringList{QStringLiteral("/exp/hmm3/hmmdefs")}
                                    << QStringLiteral("hmm9/hmmdefs");
    // Once ".." is resolved this is the same file, so it needs no folder to tell it apart.
    QTest::newRow("the same file again") << hmm9 << QStringList{QStringLiteral("/exp/hmm9/../hmm9/hmmdefs")}
                                         << QStringLiteral("hmmdefs");
    // hmm9 also occurs in /b/hmm9/hmmdefs, so the next folder up, a, is needed as well.
    QTest::newRow("equal folders further up") << QStringLiteral("/a/hmm9/hmmdefs")
                                              << QStringList{QStringLiteral("/b/hmm9/hmmdefs"), QStringLiteral("/c/hmm3/hmmdefs")}
                                              << QStringLiteral("a/hmm9/hmmdefs");
}

void DocViewTest::sourceNamesTakeTheFoldersThatTellThemApart()
{
    QFETCH(QString, path);
    QFETCH(QStringList, others);
    QFETCH(QString, name);
    QCOMPARE(DistinctSourceName(path, others), name);
}

// QTEST_MAIN supplies main and runs every test slot; the moc include adds the Q_OBJECT code for a
// class declared in this source file.
QTEST_MAIN(DocViewTest)
#include "DocViewTest.moc"
