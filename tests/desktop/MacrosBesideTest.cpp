// A model set split as HTK's training leaves it (the global options in
// "macros", the models in "hmmdefs" beside it) opens on a real X server with
// `zorvel --load hmmdefs`: the viewer reads the macros first, lists every
// model, shows the page and says so in the status bar.
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class MacrosBesideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitSetOpensFromTheCommandLine();
};

void MacrosBesideTest::splitSetOpensFromTheCommandLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString layouts = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/split/");
    for (const char* name : {"macros", "hmmdefs"})
        QVERIFY(QFile::copy(layouts + QLatin1String(name), dir.filePath(QLatin1String(name))));
    const QString hmmdefs = dir.filePath(QStringLiteral("hmmdefs"));

    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), hmmdefs}));

    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(frame != nullptr);
    auto* doc = dynamic_cast<CZorvelDoc*>(frame->GetActiveDocument());
    QVERIFY(doc != nullptr);
    QCOMPARE(doc->m_look.m_modelSet.m_vecSize, 39);
    QCOMPARE(frame->GetModelSelector()->count(), 3);
    QCOMPARE(frame->GetMessageText(), QStringLiteral("hmmdefs: vector size read from macros beside it"));
    QVERIFY(frame->isVisible());
    QVERIFY(xinput::Focus(frame));
}

QTEST_MAIN(MacrosBesideTest)
#include "MacrosBesideTest.moc"
