// A large tied triphone set and many windows on a real display: the model
// selector's dropped list as wide as the longest name, type-to-find offering
// the names in the case typed first, the context filter narrowing the list
// and the steps through it; eleven files from the command line opened
// cascaded, and Window > Tile from the keyboard arranging them in a grid.
#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ModelFilter.h"
#include "app/Resource.h"
#include "app/WindowArrange.h"
#include "app/ZorvelApp.h"
#include "views/ZorvelView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A long phone name: its triphone (26 characters) is far wider than the
// selector, and within the 31 characters a name keeps.
const QString kLongPhone = QStringLiteral("pau_long");

// A tied triphone set: three shared states per centre phone and one shared
// transition matrix; every triphone l-c+r of the phones refers to them.
QString TiedSet(const QStringList& phones)
{
    QString text = QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n~t \"T\"\n<TRANSP> 5\n"
                                  " 0 1 0 0 0\n 0 0.6 0.4 0 0\n 0 0 0.6 0.4 0\n 0 0 0 0.6 0.4\n 0 0 0 0 0\n");
    for (int p = 0; p < phones.size(); ++p)
        for (int k = 2; k <= 4; ++k)
            text += QStringLiteral("~s \"%1_s%2\"\n<MEAN> 3\n %3 1.0 -1.0\n<VARIANCE> 3\n 1.0 2.0 0.5\n")
                        .arg(phones[p])
                        .arg(k)
                        .arg(0.25 * p + 0.1 * k);
    for (const QString& left : phones)
        for (const QString& centre : phones)
            for (const QString& right : phones) {
                text += QStringLiteral("~h \"%1-%2+%3\"\n<BEGINHMM>\n<NUMSTATES> 5\n").arg(left, centre, right);
                for (int k = 2; k <= 4; ++k)
                    text += QStringLiteral("<STATE> %1\n~s \"%2_s%1\"\n").arg(k).arg(centre);
                text += QStringLiteral("~t \"T\"\n<ENDHMM>\n");
            }
    return text;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

// The entries that the selector's dropped list shows.
QStringList ListedNames(const QComboBox* box)
{
    const auto* list = qobject_cast<const QListView*>(box->view());
    QStringList names;
    for (int pos = 0; pos < box->count(); ++pos)
        if (list == nullptr || !list->isRowHidden(pos))
            names.append(box->itemText(pos));
    return names;
}

// Clicks into edit and types text over what it holds. Each click lands a
// little right of the one before: a pointer already in place would not move.
bool TypeInto(QLineEdit* edit, const QString& text)
{
    static int shift = 0;
    shift = (shift + 3) % 15;
    return xinput::Click(edit, QPoint(edit->width() / 3 + shift, edit->height() / 2))
        && xinput::WaitFor([edit] { return edit->hasFocus(); }) && xinput::Key(QStringLiteral("ctrl+a"))
        && xinput::Key(QStringLiteral("BackSpace")) && (text.isEmpty() || xinput::Type(text));
}

}  // namespace

class LargeSetDesktopTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectorFindsInALargeTiedSet();
    void manyFilesCascadeAndTileInAGrid();
};

void LargeSetDesktopTest::selectorFindsInALargeTiedSet()
{
    QTemporaryDir dir;
    const QStringList phones{QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("l"),
                             QStringLiteral("L"), QStringLiteral("sil"), kLongPhone};
    const QString file = Write(dir, QStringLiteral("hmmdefs"), TiedSet(phones));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), file}));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(xinput::Focus(frame));
    QComboBox* box = frame->GetModelSelector();
    QCOMPARE(box->count(), 216);

    // The dropped list holds the longest name whole, within the screen.
    QVERIFY(xinput::Click(box, QPoint(box->width() - 6, box->height() / 2)));
    QWidget* popup = box->view()->window();
    QVERIFY(xinput::WaitFor([popup] { return popup->isVisible(); }));
    const QString longest = kLongPhone + u'-' + kLongPhone + u'+' + kLongPhone;
    QVERIFY(box->findText(longest, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
    const int needed = box->view()->fontMetrics().horizontalAdvance(longest);
    QVERIFY(needed > box->width());
    const int screen = box->screen()->availableGeometry().width();
    QVERIFY2(xinput::WaitFor([&] { return box->view()->viewport()->width() >= std::min(needed, screen - 40); }),
             qPrintable(QStringLiteral("%1 (window %2) < %3")
                            .arg(box->view()->viewport()->width())
                            .arg(popup->width())
                            .arg(needed)));
    QVERIFY(popup->width() <= screen);
    QVERIFY(popup->width() > box->width());
    QVERIFY(xinput::Key(QStringLiteral("Escape")));
    QVERIFY(xinput::WaitFor([popup] { return !popup->isVisible(); }));

    // Type-to-find: the names with "l" in that case first, those with only
    // "L" after them.
    QLineEdit* edit = box->lineEdit();
    QVERIFY(TypeInto(edit, QStringLiteral("l")));
    QCompleter* completer = box->completer();
    QVERIFY(xinput::WaitFor([completer] { return completer->popup()->isVisible(); }));
    const QAbstractItemModel* offered = completer->completionModel();
    QVERIFY(offered->rowCount() > 0);
    bool otherCase = false;
    for (int row = 0; row < offered->rowCount(); ++row) {
        const QString name = offered->index(row, 0).data().toString();
        const bool exact = name.contains(u'l');
        QVERIFY2(!(exact && otherCase), qPrintable(name));
        otherCase = otherCase || !exact;
    }
    QVERIFY(otherCase);  // "L-a+a" and the like were offered too
    QVERIFY(xinput::Key(QStringLiteral("Escape")));
    // A whole name typed in one case shows that model, not its twin in the other.
    QVERIFY(TypeInto(edit, QStringLiteral("a-l+a")));
    QVERIFY(xinput::Key(QStringLiteral("Return")));
    CZorvelView* view = dynamic_cast<CZorvelView*>(frame->GetActiveView());
    QVERIFY(view != nullptr);
    QVERIFY(xinput::WaitFor([&] { return box->currentText() == QStringLiteral("a-l+a"); }));
    QCOMPARE(box->itemText(box->currentIndex()), QStringLiteral("a-l+a"));

    // The context filter: a pattern, then the centre phone alone.
    QLineEdit* filter = frame->GetContextFilter();
    for (const QString& context : {QStringLiteral("*-i+*"), QStringLiteral("i")}) {
        QVERIFY(TypeInto(filter, context));
        QVERIFY(xinput::WaitFor([&] { return ListedNames(box).size() == 36; }));
        for (const QString& name : ListedNames(box))
            QVERIFY2(name.contains(QStringLiteral("-i+")), qPrintable(name));
        QCOMPARE(frame->GetMessageText(), QStringLiteral("36 of 216 models match %1").arg(context));
    }
    // Stepping from the page goes through the listed models only.
    view->setFocus();
    QVERIFY(xinput::WaitFor([view] { return view->hasFocus(); }));
    const QStringList listed = ListedNames(box);
    QVERIFY(xinput::Key(QStringLiteral("ctrl+Next")));
    QVERIFY(xinput::WaitFor([&] { return listed.contains(box->currentText()); }));
    const qsizetype first = listed.indexOf(box->currentText());
    QVERIFY(first + 1 < listed.size());
    QVERIFY(xinput::Key(QStringLiteral("ctrl+Next")));
    QVERIFY(xinput::WaitFor([&] { return box->currentText() == listed[first + 1]; }));
    QCOMPARE(box->itemData(box->currentIndex(), kModelNameRole).toString(), listed[first + 1]);
    QCOMPARE(view->m_selModel, box->itemData(box->currentIndex()).toInt());
    // A context no model has.
    QVERIFY(TypeInto(filter, QStringLiteral("*-zz+*")));
    QVERIFY(xinput::WaitFor([&] { return ListedNames(box).isEmpty(); }));
    QCOMPARE(frame->GetMessageText(), QStringLiteral("No model matches *-zz+*"));
    QVERIFY(TypeInto(filter, QString()));
    QVERIFY(xinput::WaitFor([&] { return ListedNames(box).size() == 216; }));
}

void LargeSetDesktopTest::manyFilesCascadeAndTileInAGrid()
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files.append(Write(dir, QStringLiteral("hmm%1").arg(i), TiedSet({QStringLiteral("a")})));
    CZorvelApp app;
    QVERIFY(app.InitInstance(files));
    CMainFrame* frame = app.GetMainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY(xinput::Focus(frame));
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), 11);

    // Each one step right and down from the one before, back at the corner
    // when the area ends.
    const int step = CascadeStep(frame->MdiArea());
    const QRect area(QPoint(0, 0), frame->MdiArea()->viewport()->size());
    int corners = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QPoint at = windows[i]->geometry().topLeft();
        QVERIFY(area.contains(windows[i]->geometry()));
        if (at == QPoint(0, 0))
            ++corners;
        else
            QCOMPARE(at, windows[i - 1]->geometry().topLeft() + QPoint(step, step));
    }
    QVERIFY2(corners <= 3, qPrintable(QString::number(corners)));

    // Window, then Tile: a grid of 3 columns and 4 rows.
    QVERIFY(xinput::Key(QStringList{QStringLiteral("alt+w"), QStringLiteral("t")}));
    QVERIFY(xinput::WaitFor([&] { return windows[1]->geometry().top() == 0; }));
    const QRect tiled(QPoint(0, 0), frame->MdiArea()->viewport()->size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QRect r = windows[i]->geometry();
        QVERIFY(qAbs(r.height() - tiled.height() / 4) <= 1);
        QVERIFY(r.width() >= tiled.width() / 3 - 1);
        QCOMPARE(r.top(), tiled.height() * static_cast<int>(i / 3) / 4);
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY(!r.intersects(windows[j]->geometry()));
    }
}

QTEST_MAIN(LargeSetDesktopTest)
#include "LargeSetDesktopTest.moc"
