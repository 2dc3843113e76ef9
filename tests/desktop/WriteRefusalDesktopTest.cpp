// No write replaces a model file, on a real display with the real dialogs:
// File > Export Page, File > Print to a PDF file and File > Save As are each
// given the open definition file's name; each refuses it with a message that
// names the file and stays open for another name, and the file's SHA-256 is
// the same afterwards. An earlier export is still replaced as before.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "views/ZorvelView.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

QByteArray Sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Types name into the line edit objectName of dialog and presses Return.
void TypeName(QWidget* dialog, const QString& objectName, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(objectName);
    QVERIFY(edit != nullptr);
    QVERIFY(xinput::Focus(dialog));
    edit->setFocus();
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
    QVERIFY(xinput::Type(name));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
}

// Answers the next message box: keeps its text and presses key ("Return"
// for its OK, "alt+y" for Yes).
void AnswerMessage(QString* text, const QString& key = QStringLiteral("Return"))
{
    desktop::WhenModal<QMessageBox>([text, key](QMessageBox* box) {
        *text = box->text();
        QVERIFY(xinput::Focus(box));
        QVERIFY(xinput::Key(key));
    });
}

// What a dialog did with the definition file's name: the message it showed
// and whether it stayed open afterwards.
struct CRefusalSeen {
    QString text;
    bool stayedOpen = false;
};

// Types the definition file's name defs into the line edit objectName of
// dialog (the refusal that follows kept in *seen), then target.
void RefuseThenName(QWidget* dialog, const QString& objectName, const QString& defs, const QString& target,
                    CRefusalSeen* seen)
{
    AnswerMessage(&seen->text);
    TypeName(dialog, objectName, defs);
    seen->stayedOpen = dialog->isVisible();
    TypeName(dialog, objectName, target);
}

}  // namespace

class WriteRefusalDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void exportPageRefusesTheDefinitionFileAndReplacesAnEarlierExport();
    void printToFileRefusesTheDefinitionFile();
    void saveAsRefusesTheDefinitionFile();

private:
    // The refusal of the definition file as the message shows it.
    QString Refusal() const
    {
        return m_defs + QStringLiteral(" holds HMM definitions or macros: Zorvel does not replace it");
    }

    // The definition file was refused by a message that names it, the dialog
    // stayed open for another name, and the file is as it was.
    void VerifyRefused(const CRefusalSeen& seen) const
    {
        QVERIFY2(seen.text.startsWith(Refusal()), qPrintable(seen.text));
        QVERIFY(seen.stayedOpen);
        QCOMPARE(Sha256(m_defs), m_sha);
    }

    QTemporaryDir m_dir;
    QString m_defs;
    QByteArray m_sha;
};

void WriteRefusalDesktopTest::init()
{
    m_defs = m_dir.filePath(QStringLiteral("hmmdefs"));
    QFile::remove(m_defs);
    QVERIFY(QFile::copy(desktop::ExampleFile(), m_defs));
    m_sha = Sha256(m_defs);
    QVERIFY(!m_sha.isEmpty());
}

void WriteRefusalDesktopTest::exportPageRefusesTheDefinitionFileAndReplacesAnEarlierExport()
{
    CZorvelApp app;
    QVERIFY(desktop::OpenOnDisplay(app, m_defs) != nullptr);
    const QString page = m_dir.filePath(QStringLiteral("page.png"));
    CRefusalSeen seen;
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        RefuseThenName(dialog, QStringLiteral("fileNameEdit"), m_defs, page, &seen);
    });
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+f"), QStringLiteral("g")}));
    QVERIFY(xinput::WaitFor([&] { return QFile::exists(page); }, 20000));
    VerifyRefused(seen);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QImage(page).isNull());

    // An earlier export (here a small picture of its own) is replaced after
    // Qt's question.
    QImage earlier(4, 4, QImage::Format_RGB32);
    earlier.fill(Qt::red);
    QVERIFY(earlier.save(page, "PNG"));
    const QByteArray first = Sha256(page);
    QString question;
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        AnswerMessage(&question, QStringLiteral("alt+y"));
        TypeName(dialog, QStringLiteral("fileNameEdit"), page);
    });
    QVERIFY(xinput::Focus(app.GetMainFrame()));
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+f"), QStringLiteral("g")}));
    QVERIFY2(xinput::WaitFor([&] { return Sha256(page) != first; }, 20000), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("already exists")), qPrintable(question));
    QVERIFY(!QImage(page).isNull());
    QCOMPARE(Sha256(m_defs), m_sha);
}

void WriteRefusalDesktopTest::printToFileRefusesTheDefinitionFile()
{
    CZorvelApp app;
    QVERIFY(desktop::OpenOnDisplay(app, m_defs) != nullptr);
    const QString pdf = m_dir.filePath(QStringLiteral("page.pdf"));
    CRefusalSeen seen;
    desktop::WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        QVERIFY(printers != nullptr);
        const int toFile = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
        QVERIFY(toFile >= 0);
        printers->setCurrentIndex(toFile);
        RefuseThenName(dialog, QStringLiteral("filename"), m_defs, pdf, &seen);
    });
    QVERIFY(xinput::Key(QStringLiteral("ctrl+p")));
    QVERIFY(xinput::WaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
    VerifyRefused(seen);
    if (QTest::currentTestFailed())
        return;
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.read(5) == "%PDF-");
}

void WriteRefusalDesktopTest::saveAsRefusesTheDefinitionFile()
{
    CZorvelApp app;
    QVERIFY(desktop::OpenOnDisplay(app, m_defs) != nullptr);
    const QString document = m_dir.filePath(QStringLiteral("defs.zvl"));
    CRefusalSeen seen;
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        RefuseThenName(dialog, QStringLiteral("fileNameEdit"), m_defs, document, &seen);
    });
    // File, then Save &As.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+f"), QStringLiteral("a")}));
    QVERIFY(xinput::WaitFor([&] { return QFile::exists(document); }, 20000));
    VerifyRefused(seen);
}

QTEST_MAIN(WriteRefusalDesktopTest)
#include "WriteRefusalDesktopTest.moc"
