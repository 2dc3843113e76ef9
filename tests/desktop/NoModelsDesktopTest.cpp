// Files that yield no models on a real display: `zorvel --load` of a PNG and
// of an hmmdefs without its header shows the main window with no document
// window, and the notice lists both with the reader's reasons.
#include "tests/desktop/XInput.h"

#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"

#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

class NoModelsDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noWindowOnlyTheNotice();
};

void NoModelsDesktopTest::noWindowOnlyTheNotice()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QVERIFY(picture.save(png, "PNG"));
    QFile example(QStringLiteral(ZORVEL_SOURCE_DIR "/examples/hmmdefs"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray text = example.readAll();
    text.remove(0, text.indexOf("~h"));
    const QString headless = dir.filePath(QStringLiteral("hmmdefs"));
    QFile out(headless);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();

    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), png, headless}));
    QVERIFY(QTest::qWaitForWindowExposed(app.GetMainFrame()));
    QVERIFY(QTest::qWaitForWindowExposed(app.GetLoadNotice()));
    QVERIFY(app.GetMainFrame()->MdiArea()->subWindowList().isEmpty());
    QVERIFY(app.GetMainFrame()->GetActiveView() == nullptr);
    const QList<QStringList> entries = app.GetLoadNotice()->Entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0][0], png);
    QCOMPARE(entries[1][0], headless);
    QVERIFY2(entries[1][2].startsWith(QStringLiteral("no VECSIZE before the first model")),
             qPrintable(entries[1][2]));
}

QTEST_MAIN(NoModelsDesktopTest)
#include "NoModelsDesktopTest.moc"
