// Moving through a set on a real display: Ctrl+Page Down and Ctrl+Page Up
// typed through the X server while the page has the focus step through the
// selector's list (and at its ends do nothing at all), typing part of a name
// into the selector finds the model, and Ctrl+C puts the page on the
// clipboard.
#include "tests/desktop/Viewer.h"
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

class ModelStepDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysStepAndTypingFinds();
    void listEndsNeitherStepNorScroll();
};

void ModelStepDesktopTest::keysStepAndTypingFinds()
{
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, desktop::ExampleFile());
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QComboBox* box = frame->GetModelSelector();
    const int first = box->currentIndex();

    QVERIFY(xinput::Key(QStringLiteral("ctrl+Next")));
    QVERIFY(xinput::WaitFor([&] { return box->currentIndex() == first + 1; }));
    QCOMPARE(view->m_selModel, box->itemData(first + 1).toInt());
    QVERIFY(xinput::Key(QStringList{QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Prior")}));
    QVERIFY(xinput::WaitFor([&] { return box->currentIndex() == first + 1; }));
    QVERIFY(view->hasFocus());

    // Ctrl+C with the page focused: the page on the clipboard.
    QApplication::clipboard()->clear();
    QVERIFY(xinput::Key(QStringLiteral("ctrl+c")));
    QVERIFY(xinput::WaitFor([] { return !QApplication::clipboard()->image().isNull(); }));

    // Typing a whole name into the selector and Return show that model.
    const int target = box->findText(QStringLiteral("ih"));
    QVERIFY(target >= 0);
    QLineEdit* edit = box->lineEdit();
    QVERIFY(xinput::Click(edit, QPoint(edit->width() / 2, edit->height() / 2)));
    QVERIFY(xinput::WaitFor([edit] { return edit->hasFocus(); }));
    QVERIFY(xinput::Key(QStringLiteral("ctrl+a")));
    QVERIFY(xinput::Type(QStringLiteral("ih")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    QVERIFY2(xinput::WaitFor([&] { return view->m_selModel == box->itemData(target).toInt(); }),
             qPrintable(box->currentText()));
    QCOMPARE(box->currentText(), QStringLiteral("ih"));
}

void ModelStepDesktopTest::listEndsNeitherStepNorScroll()
{
    CZorvelApp app;
    CZorvelView* view = desktop::OpenOnDisplay(app, desktop::ExampleFile());
    QVERIFY(view != nullptr);
    CMainFrame* frame = app.GetMainFrame();
    QComboBox* box = frame->GetModelSelector();
    struct End {
        int pos;
        const char* key;
    };
    for (const End end : {End{box->count() - 1, "ctrl+Next"}, End{0, "ctrl+Prior"}}) {
        box->setCurrentIndex(end.pos);
        frame->OnSelChangeModel();
        // Part way down a page taller than the window.
        QVERIFY(view->GetTotalSize().cy > view->viewport()->height());
        QVERIFY(xinput::Key(QStringLiteral("Next")));
        QVERIFY(xinput::WaitFor([view] { return view->GetScrollPosition().y > 0; }));
        const CPoint scrolled = view->GetScrollPosition();
        const int model = view->m_selModel;

        QVERIFY(xinput::Key(QString::fromLatin1(end.key)));
        QTest::qWait(200);
        QCOMPARE(box->currentIndex(), end.pos);
        QCOMPARE(view->m_selModel, model);
        QCOMPARE(view->GetScrollPosition(), scrolled);
        QVERIFY(view->hasFocus());
    }
}

QTEST_MAIN(ModelStepDesktopTest)
#include "ModelStepDesktopTest.moc"
