// An HTK set saved in binary form (-B) on a real X server: chosen in the
// real file dialog it opens as the text set does, with the same models and
// the same readout at the same place of the page; the text set opened next
// through File > New gives the same readout text.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "render/DIB.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

const QString kBinary = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/layouts/binary/example");

// The readout with the pointer at at over the active window's page, once
// the page is up; empty when none came.
QString ReadoutAt(CMainFrame* frame, QPoint at)
{
    auto* view = dynamic_cast<CZorvelView*>(frame->GetActiveView());
    if (view == nullptr)
        return QString();
    QWidget* page = view->viewport();
    if (!xinput::WaitFor([page] { return page->isVisible() && page->width() > 600; }))
        return QString();
    // Away first: the pointer may stand at at already, over another window.
    if (!xinput::MoveMouse(page, at + QPoint(3, 40)))
        return QString();
    QTest::qWait(100);
    frame->SetMessageText(QString());
    if (!xinput::MoveMouse(page, at))
        return QString();
    xinput::WaitFor([frame] { return frame->GetMessageText().startsWith(QStringLiteral("State ")); });
    return frame->GetMessageText();
}

}  // namespace

class BinaryFileDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogOpensBinarySetAsItsText();
};

void BinaryFileDesktopTest::dialogOpensBinarySetAsItsText()
{
    CZorvelApp app;
    QVERIFY(desktop::OpenThroughDialog(app, kBinary) != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
    const CHMMModelSet& binary = desktop::ActiveDoc(frame)->m_look.m_modelSet;
    QCOMPARE(binary.m_models.GetSize(), 42);
    QCOMPARE(binary.m_models[0].m_name, std::string("aa"));
    QCOMPARE(frame->GetModelSelector()->currentText(), QStringLiteral("aa"));
    QVERIFY(frame->MdiArea()->activeSubWindow()->windowTitle().startsWith(QStringLiteral("example")));
    QVERIFY(QTest::qWaitForWindowExposed(frame) && xinput::Focus(frame));
    frame->MdiArea()->activeSubWindow()->showMaximized();

    // The pointer over the first strip of the first state: its readout.
    const int W = g_pSharedSurface->GetMemDC()->GetTextExtent("0000000").cx;
    const QPoint at(W + 5, 17 + 120);
    const QString fromBinary = ReadoutAt(frame, at);
    QVERIFY2(fromBinary.startsWith(QStringLiteral("State 2, dim 0 (c1): x = ")), qPrintable(fromBinary));

    // The text set through File > New: the same readout at the same place.
    desktop::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        QVERIFY(desktop::TypeFileName(dialog, desktop::ExampleFile()));
        QVERIFY(xinput::Key(QStringLiteral("Return")));
    });
    frame->OnCommand(ID_FILE_NEW);
    QVERIFY(xinput::WaitFor([frame] { return frame->MdiArea()->subWindowList().size() == 2; }));
    QVERIFY2(xinput::WaitFor([frame] {
                 return frame->MdiArea()->activeSubWindow()->windowTitle().startsWith(QStringLiteral("hmmdefs"));
             }),
             qPrintable(frame->MdiArea()->activeSubWindow()->windowTitle()));
    QCOMPARE(desktop::ActiveDoc(frame)->m_look.m_modelSet.m_models.GetSize(), 42);
    frame->MdiArea()->activeSubWindow()->showMaximized();
    QVERIFY(xinput::Focus(frame));
    QCOMPARE(ReadoutAt(frame, at), fromBinary);
}

QTEST_MAIN(BinaryFileDesktopTest)
#include "BinaryFileDesktopTest.moc"
