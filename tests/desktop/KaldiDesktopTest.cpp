// Kaldi GMM models on a real X server: a binary final.mdl chosen in the real
// file dialog opens by its content with its phones named from the recipe's
// phones.txt, the readout naming a column by its HMM state and pdf;
// rewritten on disk in the text form, F5 reloads it with the same phone
// shown; --phones on the command line names the phones.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "analysis/ModelNames.h"
#include "app/LoadNotice.h"
#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "render/DIB.h"
#include "render/PageAnnotations.h"
#include "views/ScrollViewEnh.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKaldi = QStringLiteral(ZORVEL_SOURCE_DIR "/examples/kaldi/");

// Copies the example's file into the recipe layout under root.
QString Copy(const QString& relative, const QString& root, const QString& as = QString())
{
    const QString to = root + u'/' + (as.isEmpty() ? relative : as);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    QFile::copy(kKaldi + relative, to);
    return to;
}

}  // namespace

class KaldiDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogOpensByContentAndF5Reloads();
    void phonesFromTheCommandLine();
};

void KaldiDesktopTest::dialogOpensByContentAndF5Reloads()
{
    QTemporaryDir dir;
    Copy(QStringLiteral("data/lang/phones.txt"), dir.path());
    const QString model = Copy(QStringLiteral("exp/mono/final.mdl"), dir.path());
    CZorvelApp app;
    QVERIFY(desktop::OpenThroughDialog(app, model) != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    const CHMMModelSet& set = desktop::ActiveDoc(frame)->m_look.m_modelSet;
    QCOMPARE(set.m_format, std::string("kaldi-binary"));
    QCOMPARE(set.m_models.GetSize(), 206);  // 41 phones x 5 position variants, and sp
    QVERIFY(app.GetLoadNotice()->Entries().isEmpty());
    QComboBox* box = frame->GetModelSelector();
    QVERIFY(box->findText(QStringLiteral("aa_B")) >= 0);
    QVERIFY(box->findText(QStringLiteral("sil_S")) >= 0);

    // The page shows a phone chosen from the selector with its pdfs.
    QVERIFY(QTest::qWaitForWindowExposed(frame) && xinput::Focus(frame));
    auto* view = dynamic_cast<CZorvelView*>(frame->GetActiveView());
    QVERIFY(view != nullptr);
    const int sil = box->findText(QStringLiteral("sil_E"));
    box->setCurrentIndex(sil);
    Q_EMIT box->activated(sil);
    QVERIFY(xinput::WaitFor([&] { return view->m_selModel == box->itemData(sil).toInt(); }));
    QCOMPARE(StateLabel(set.m_models[view->m_selModel], 0, true), std::string("0:pdf 0"));
    view->setFocus();
    QVERIFY(xinput::WaitFor([view] { return view->hasFocus(); }));

    // The readout names a column by its HMM state and pdf: the pointer over
    // the first and the second column of the first group (three groups of 13).
    QWidget* page = view->viewport();
    QVERIFY(xinput::WaitFor([page] { return page->isVisible() && page->width() > 900; }));
    const int W = g_pSharedSurface->GetMemDC()->GetTextExtent("0000000").cx;
    const struct {
        QPoint at;
        QString starts;
    } stops[] = {{QPoint(W + 5, 17 + 200), QStringLiteral("State 0:pdf 0, dim 0: x = ")},
                 {QPoint(W + 400 + 2 * 30 + 5, 17 + 100), QStringLiteral("State 1:pdf 1, dim 2: x = ")}};
    for (const auto& stop : stops) {
        QVERIFY(xinput::MoveMouse(page, stop.at));
        QVERIFY2(xinput::WaitFor([&] { return frame->GetMessageText().startsWith(stop.starts); }),
                 qPrintable(frame->GetMessageText()));
    }
    view->setFocus();
    QVERIFY(xinput::WaitFor([view] { return view->hasFocus(); }));

    // The same model in the text form: F5 reads it, sil_E still shown.
    Copy(QStringLiteral("exp/mono_text/final.mdl"), dir.path(), QStringLiteral("exp/mono/final.mdl"));
    QVERIFY(xinput::Key(QStringLiteral("F5")));
    QVERIFY(xinput::WaitFor([&] { return desktop::ActiveDoc(frame)->m_look.m_modelSet.m_format == "kaldi-text"; }));
    const CHMMModelSet& reloaded = desktop::ActiveDoc(frame)->m_look.m_modelSet;
    QCOMPARE(reloaded.m_models.GetSize(), 206);
    QCOMPARE(reloaded.m_models[view->m_selModel].m_name, std::string("sil_E"));
    QCOMPARE(box->currentText(), QStringLiteral("sil_E"));

    // A pdf typed by its id in the selector shows the first phone with it.
    const int withPdf = FindModelByPdf(reloaded, 17);
    QVERIFY(withPdf >= 0 && withPdf != view->m_selModel);
    box->lineEdit()->setFocus();
    QVERIFY(xinput::WaitFor([box] { return box->lineEdit()->hasFocus(); }));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")) && xinput::Type(QStringLiteral("pdf 17")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    QVERIFY2(xinput::WaitFor([&] { return view->m_selModel == withPdf; }), qPrintable(box->currentText()));
}

void KaldiDesktopTest::phonesFromTheCommandLine()
{
    QTemporaryDir dir;
    const QString phones = dir.filePath(QStringLiteral("phones.txt"));
    QFile file(phones);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<eps> 0\nSIL 1\nA_B 2\n");
    file.close();
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--phones"), phones, kKaldi + QStringLiteral("exp/tri1/final.mdl")}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame) && xinput::Focus(frame));
    QVERIFY(xinput::WaitFor([frame] { return desktop::ActiveDoc(frame) != nullptr; }));
    const CHMMModelSet& set = desktop::ActiveDoc(frame)->m_look.m_modelSet;
    QCOMPARE(set.m_models.GetSize(), 13);
    QCOMPARE(set.m_models[1].m_name, std::string("A_B"));
    QCOMPARE(set.m_models[2].m_name, std::string("phone 3"));
    QVERIFY(frame->GetModelSelector()->findText(QStringLiteral("A_B")) >= 0);
}

QTEST_MAIN(KaldiDesktopTest)
#include "KaldiDesktopTest.moc"
