// File > Export Page on a real display: the menu opened from the keyboard,
// the name typed into Qt's own save dialog, and the file, BMP or PNG, holds
// the page that Ctrl+C puts on the clipboard.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Checks File > Export Page on a real display, with one run per data row (BMP and PNG). The test
// first copies the page with Ctrl+C and keeps the clipboard image as the reference. It then arms a
// handler for the modal file dialog and opens the menu from the keyboard; the handler types a path
// in the temporary directory. Once that file exists, the test reads it back in the row's format
// and compares it pixel by pixel with the copied page.
class ExportPageDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportTypedName_data();
    void exportTypedName();
};

// Each row pairs the file name typed into the dialog with the format QImage uses to read it back.
void ExportPageDesktopTest::exportTypedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << QStringLiteral("page.bmp") << QByteArray("BMP");
    QTest::newRow("png") << QStringLiteral("page.png") << QByteArray("PNG");
}

void ExportPageDesktopTest::exportTypedName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, desktop::ExampleFile());
    QVERIFY(view != nullptr);
    // Clearing the clipboard first means the wait below succeeds only on the image this Ctrl+C
    // puts there.
    QApplication::clipboard()->clear();
    QVERIFY(xinput::Key(QStringLiteral("ctrl+c")));
    QVERIFY(xinput::WaitFor([] { return !QApplication::clipboard()->image().isNull(); }));
    // Both images are brought to RGB32, so the comparison sees pixels rather than the stored
    // formats.
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);

    const QString path = dir.filePath(name);
    bool typed = false;
    // The handler is armed before the menu keys are sent, so it is ready when the dialog opens.
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        QVERIFY(xinput::Focus(dialog));
        edit->setFocus();
        // Ctrl+A selects any name the dialog proposes, so the typed path replaces it rather than
        // joining it.
        QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
        QVERIFY(xinput::Type(path));
        QVERIFY(xinput::Key(QStringLiteral("Return")));
        typed = true;
    });
    // File, then Export Pa&ge.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+f"), QStringLiteral("g")}));
    // Waiting on typed as well keeps a file from an earlier run from passing the check before the
    // dialog was used.
    QVERIFY(xinput::WaitFor([&] { return typed && QFile::exists(path); }, 20000));
    const QImage written(path, format.constData());
    QVERIFY(!written.isNull());
    QCOMPARE(written.convertToFormat(QImage::Format_RGB32), copied);
}

QTEST_MAIN(ExportPageDesktopTest)
#include "ExportPageDesktopTest.moc"
