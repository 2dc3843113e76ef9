// A damaged file and a file with values that are not finite, opened on a
// real display: the load notice names each with its line and what is wrong,
// the damaged model is marked, and over a strip that holds a nan the readout
// names it while the strip's top carries the red mark.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "analysis/HMMLook.h"
#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "render/DIB.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ExampleBytes()
{
    QFile file(desktop::ExampleFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// The example with the first number of line 145 (the first mean of model
// "aa", its state 2) written as nan.
QByteArray WithNan(const QByteArray& example)
{
    qsizetype at = 0;
    for (int line = 1; line < 145; ++line)
        at = example.indexOf('\n', at) + 1;
    const qsizetype start = at + 1; // past the line's leading space
    const qsizetype end = example.indexOf(' ', start);
    return example.left(start) + "nan" + example.mid(end);
}

} // namespace

class DamagedFileDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noticeReadoutAndMark();
};

void DamagedFileDesktopTest::noticeReadoutAndMark()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray example = ExampleBytes();
    QVERIFY(example.size() > 400000);
    const QString cut = WriteFile(dir, QStringLiteral("cut"), example.left(400000));
    const QString nan = WriteFile(dir, QStringLiteral("withnan"), WithNan(example));

    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, nan);
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    CLoadNotice* notice = app.GetLoadNotice();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QCOMPARE(notice->Entries().size(), 1);
    QCOMPARE(notice->Entries().front(),
             (QStringList{nan, QStringLiteral("145"), QStringLiteral("1 value is not finite: first at line 145, model \"aa\"")}));

    // Over state 2, dimension 0 of model "aa": the readout names the nan.
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 900; }));
    const int W = g_pSharedSurface->GetMemDC()->GetTextExtent("0000000").cx;
    const QPoint over(W + 5, 17 + 200);
    QVERIFY(xinput::MoveMouse(page, over));
    QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText().startsWith(QStringLiteral("State 2, dim 0")); }),
             qPrintable(frame->GetMessageText()));
    QVERIFY2(frame->GetMessageText().endsWith(QStringLiteral("not finite, left out: component 1 mean nan")),
             qPrintable(frame->GetMessageText()));
    // The top of that strip is red; the strip beside it (dimension 1) is not.
    const QImage shown = page->grab().toImage();
    int redTop = 0;
    int redBeside = 0;
    for (int y = 0; y < 60; ++y) {
        const QColor c = shown.pixelColor(W + 10, y);
        const QColor b = shown.pixelColor(W + 30 + 10, y);
        redTop += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        redBeside += b.red() > 200 && b.green() < 90 && b.blue() < 90;
    }
    QVERIFY2(redTop >= 3, qPrintable(QString::number(redTop)));
    QCOMPARE(redBeside, 0);

    // The cut file: the notice names where it ends and what is missing; the
    // model it ends in is marked damaged, the ones before are whole.
    CZorvelApp second;
    QVERIFY(second.InitInstance({QStringLiteral("--load"), cut}));
    CLoadNotice* cutNotice = second.GetLoadNotice();
    QVERIFY(QTest::qWaitForWindowExposed(cutNotice));
    QCOMPARE(cutNotice->Entries().size(), 1);
    const QStringList entry = cutNotice->Entries().front();
    QCOMPARE(entry.at(0), cut);
    QCOMPARE(entry.at(1), QStringLiteral("2429"));
    QVERIFY2(entry.at(2).startsWith(QStringLiteral(
                 "file ends inside model \"jh\": VARIANCE at line 2428 has 36 of 39 numbers and the next one cut off")),
             qPrintable(entry.at(2)));
    auto* doc = dynamic_cast<CZorvelDoc*>(second.GetMainFrame()->GetActiveDocument());
    QVERIFY(doc != nullptr);
    const CArray<CHMMModel>& models = doc->m_look.m_modelSet.m_models;
    QCOMPARE(models.GetSize(), 19);
    for (int m = 0; m < models.GetSize(); ++m)
        QCOMPARE(models[m].m_damaged, m == 18);
}

QTEST_MAIN(DamagedFileDesktopTest)
#include "DamagedFileDesktopTest.moc"
