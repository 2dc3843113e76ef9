// Comparing training passes on a real display: two definition files side by
// side, Window > Link Models from the keyboard, a model chosen in one window
// shown in both; then one file rewritten on disk, and the offer to reload it
// answered with a real click.
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "views/ZorvelView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Model(const QString& name, double mean)
{
    return QStringLiteral("~h \"%1\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 3\n %2 1.0 -1.0\n"
                          "<VARIANCE> 3\n 1.0 2.0 0.5\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n")
        .arg(name)
        .arg(mean);
}

QString Write(const QTemporaryDir& dir, const QString& name, const QStringList& models)
{
    QString text = QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n");
    for (int i = 0; i < models.size(); ++i)
        text += Model(models[i], 0.5 * i);
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

}  // namespace

class ComparePassesDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkedWindowsAndReloadOffer();
};

void ComparePassesDesktopTest::linkedWindowsAndReloadOffer()
{
    QTemporaryDir dir;
    const QString aa = QStringLiteral("aa");
    const QString ih = QStringLiteral("ih");
    const QString sil = QStringLiteral("sil");
    const QString hmm3 = Write(dir, QStringLiteral("hmm3"), {aa, ih, sil});
    const QString hmm9 = Write(dir, QStringLiteral("hmm9"), {sil, aa, ih});
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), hmm3, hmm9}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(xinput::Focus(frame));
    QVERIFY(frame->OnCommand(ID_WINDOW_TILE_HORZ));
    const std::vector<CZorvelView*> views = frame->GetPageCommands()->AllViews();
    QCOMPARE(views.size(), std::size_t(2));

    // Window, then Link Models.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+w"), QStringLiteral("l")}));
    QVERIFY(xinput::WaitFor([frame] { return frame->GetPageCommands()->IsLinked(); }));

    // "ih" typed into the selector of the active window (hmm9).
    QLineEdit* edit = frame->GetModelSelector()->lineEdit();
    QVERIFY(xinput::Click(edit, QPoint(edit->width() / 2, edit->height() / 2)));
    QVERIFY(xinput::WaitFor([edit] { return edit->hasFocus(); }));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
    QVERIFY(xinput::Type(QStringLiteral("ih")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    QVERIFY(xinput::WaitFor([&] { return views[1]->m_selModel == 2; }));
    QVERIFY(xinput::WaitFor([&] { return views[0]->m_selModel == 1; }));

    // hmm3 rewritten: the offer comes without blocking the windows.
    auto* doc = dynamic_cast<CZorvelDoc*>(views[0]->GetDocument());
    Write(dir, QStringLiteral("hmm3"), {ih, ih, QStringLiteral("new")});
    QMessageBox* prompt = nullptr;
    QVERIFY(xinput::WaitFor([&] {
        prompt = frame->GetPageCommands()->ReloadPrompt(doc->GetDefinitionPath());
        return prompt != nullptr && prompt->isVisible();
    }));
    QAbstractButton* yes = prompt->button(QMessageBox::Yes);
    QVERIFY(xinput::Focus(prompt));
    QVERIFY(xinput::Click(yes, QPoint(yes->width() / 2, yes->height() / 2)));
    const CArray<CHMMModel>& models = doc->m_look.m_modelSet.m_models;
    QVERIFY(xinput::WaitFor([&] { return models.GetSize() == 3 && models[2].m_name == "new"; }));
    QCOMPARE(views[0]->m_selModel, 0);  // "ih" is now the first model
}

QTEST_MAIN(ComparePassesDesktopTest)
#include "ComparePassesDesktopTest.moc"
