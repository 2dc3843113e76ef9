// The window keeps answering while a long grid is computed: on a real display
// a Stretch to the finest grid of a large model (8 states of 64 components
// over 39 dimensions, about 1.3 G densities) goes to the grid worker, and the
// View menu opened through the X server meanwhile shows at once. A
// responsiveness check: the bound is generous, far below the grids' time.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "analysis/HMMLook.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "views/GridWorker.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

constexpr int kStates = 8;
constexpr int kMixes = 64;
constexpr int kVecSize = 39;
// A menu must show within this time of its key reaching the program.
constexpr int kMenuBoundMs = 300;

// A definition file of one model of kStates states of kMixes components.
QByteArray LargeModelText()
{
    std::mt19937 rng(99);
    std::normal_distribution<float> mean(0.0f, 4.0f);
    std::uniform_real_distribution<float> variance(0.2f, 9.0f);
    QByteArray text = "~o\n<STREAMINFO> 1 39\n<VECSIZE> 39<NULLD><MFCC_D_A_0><DIAGC>\n";
    text += "~h \"big\"\n<BEGINHMM>\n<NUMSTATES> " + QByteArray::number(kStates + 2) + "\n";
    for (int s = 0; s < kStates; ++s) {
        text += "<STATE> " + QByteArray::number(s + 2) + "\n<NUMMIXES> " + QByteArray::number(kMixes) + "\n";
        for (int k = 0; k < kMixes; ++k) {
            text += "<MIXTURE> " + QByteArray::number(k + 1) + " " + QByteArray::number(1.0 / kMixes, 'e', 6);
            text += "\n<MEAN> 39\n";
            for (int d = 0; d < kVecSize; ++d)
                text += " " + QByteArray::number(mean(rng), 'e', 6);
            text += "\n<VARIANCE> 39\n";
            for (int d = 0; d < kVecSize; ++d)
                text += " " + QByteArray::number(variance(rng), 'e', 6);
            text += "\n";
        }
    }
    text += "<TRANSP> " + QByteArray::number(kStates + 2) + "\n";
    for (int i = 0; i < kStates + 2; ++i) {
        for (int j = 0; j < kStates + 2; ++j)
            text += j == i + 1 ? " 1.0" : " 0.0";
        text += "\n";
    }
    text += "<ENDHMM>\n";
    return text;
}

// The popup menu shown now, or nullptr.
QMenu* ShownMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

}  // namespace

class LongGridDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuOpensWhileGridsAreComputed();
};

void LongGridDesktopTest::menuOpensWhileGridsAreComputed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hmmdefs"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(LargeModelText());
    file.close();

    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, path);
    QVERIFY(view != nullptr);
    auto* doc = dynamic_cast<CZorvelDoc*>(view->GetDocument());
    QVERIFY(doc != nullptr);
    CGridWorker& worker = doc->GetGridWorker();
    QVERIFY(xinput::WaitFor([&] { return !worker.IsBusy() && doc->m_look.GridsCurrent(); }));

    // Near the finest grid, then Stretch from the keypad: the finest grid
    // goes to the worker.
    doc->m_look.m_gridSize = 62500;
    doc->UpdateAllViews(nullptr);
    QVERIFY(xinput::WaitFor([&] { return worker.IsBusy(); }));
    QVERIFY(xinput::Key(QStringLiteral("KP_Add")));
    QVERIFY(xinput::WaitFor([&] { return worker.PendingGridSize() == kMaxGridSize; }));
    QVERIFY(worker.IsBusy());
    QVERIFY(worker.ProgressText().startsWith(QStringLiteral("Computing the grids (65536 points): ")));

    // The View menu from the keyboard, while the grids are computed.
    QVERIFY(xinput::Key(QStringLiteral("alt+v")));
    QElapsedTimer shown;
    shown.start();
    QVERIFY2(xinput::WaitFor([] { return ShownMenu() != nullptr; }, kMenuBoundMs),
             "the View menu did not open while the grids were computed");
    QVERIFY(worker.IsBusy());
    QCOMPARE(ShownMenu()->title(), QStringLiteral("&View"));
    QVERIFY(xinput::Key(QStringLiteral("Escape")));
    QVERIFY(xinput::WaitFor([] { return ShownMenu() == nullptr; }));

    // The grids come in the end and the page shows them.
    QVERIFY(xinput::WaitFor([&] { return !worker.IsBusy(); }, 300000));
    int gridSize = 0;
    QVERIFY(doc->m_look.GetStateGrid(kStates - 1, &gridSize) != nullptr);
    QCOMPARE(gridSize, kMaxGridSize);
    QVERIFY(doc->m_look.GridsCurrent());
    QCOMPARE(doc->m_look.m_gridSize, kMaxGridSize);
}

QTEST_MAIN(LongGridDesktopTest)
#include "LongGridDesktopTest.moc"
