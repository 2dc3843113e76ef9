// The definition file named first after --load, read while the viewer
// starts: the document that opens it holds what reading it there would have
// given, for good files, cut ones, ones whose reader raises its error and
// ones whose header is in the macros file beside them; other files read as
// before, and a reading nobody takes is let go.
#include "ShellFixture.h"

#include "app/MainFrm.h"
#include "app/Preload.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"

#include <QDir>
#include <QTest>

#include <cstring>

namespace {

// Everything a document shows of what it read: the report, the problem
// line, and every model's name and values bit for bit.
QString Summary(const CZorvelDoc& doc, const QStringList& messages)
{
    const CHMMLook& look = doc.m_look;
    const CReadReport& report = look.m_lastLoad;
    QString text = QStringLiteral("result %1 line %2 exception %3 reason %4 missed %5 problem %6 notices %7\n")
                       .arg(report.result)
                       .arg(report.line)
                       .arg(report.exception)
                       .arg(QString::fromStdString(report.reason))
                       .arg(report.missedVecSize)
                       .arg(doc.GetLoadProblem(), messages.join(QLatin1Char('|')));
    text += QStringLiteral("vecsize %1 kind %2 current %3\n")
                .arg(look.m_modelSet.m_vecSize)
                .arg(QString::fromStdString(look.m_modelSet.m_parmKind))
                .arg(look.m_curModel);
    for (const CHMMModel& model : look.m_modelSet.m_models) {
        text += QString::fromStdString(model.m_name) + QLatin1Char(':');
        for (const CHMMState& state : model.m_states)
            for (const CMix& mix : state.m_mixes)
                for (const float v : mix.m_mean) {
                    std::uint32_t bits = 0;
                    std::memcpy(&bits, &v, sizeof bits);
                    text += QStringLiteral(" %1").arg(bits, 8, 16, QLatin1Char('0'));
                }
        text += QLatin1Char('\n');
    }
    return text;
}

// The viewer started on args as main starts it, with or without the
// reading ahead; the summary of its active document ("no document" when
// none opened).
QString OpenAndSummarise(CShellFixture& fixture, const QStringList& args, bool preload)
{
    if (preload) {
        StartDefinitionPreload(ParseCommandLine(args));
        if (!DefinitionPreloadPending())
            return QStringLiteral("not started");
    }
    CZorvelApp app;
    const bool started = app.InitInstance(args);
    // The document took the reading.
    if (preload && DefinitionPreloadPending())
        return QStringLiteral("not taken");
    DiscardDefinitionPreload();
    auto* doc = started ? dynamic_cast<CZorvelDoc*>(app.GetMainFrame()->GetActiveDocument()) : nullptr;
    const QString summary = doc != nullptr ? Summary(*doc, fixture.m_messages) : QStringLiteral("no document");
    fixture.m_messages.clear();
    return summary;
}

const QString kHeader = QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n");

QString ModelText(const QString& name, int states)
{
    QString text = QStringLiteral("~h \"%1\"\n<BEGINHMM>\n<NUMSTATES> %2\n").arg(name).arg(states);
    for (int s = 2; s < states; ++s)
        text += QStringLiteral("<STATE> %1\n<MEAN> 3\n 1.250000e-01 -2.500000e+00 %1.0\n"
                               "<VARIANCE> 3\n 1.0 2.0 0.5\n")
                    .arg(s);
    return text + QStringLiteral("<ENDHMM>\n");
}

} // namespace

class PreloadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentHoldsWhatReadingItThereGives();
    void otherFilesReadAsBefore();
    void readingIsTakenOnceAndOnlyIntoAnEmptySet();
};

void PreloadTest::documentHoldsWhatReadingItThereGives()
{
    struct Case {
        const char* name;
        QString text;
        QString macros;  // written as "macros" beside the file when not empty
    };
    const QString good = DefinitionText({QStringLiteral("zz"), QStringLiteral("aa"), QStringLiteral("aa")});
    const Case cases[] = {
        {"good", good, QString()},
        {"cut inside a model", good.left(good.size() * 2 / 3), QString()},
        {"states below two", kHeader + ModelText(QStringLiteral("a"), 3) + ModelText(QStringLiteral("b"), 1),
         QString()},
        {"header in the macros beside", ModelText(QStringLiteral("a"), 4) + ModelText(QStringLiteral("b"), 3),
         kHeader},
        {"no model", kHeader, QString()},
    };
    for (const Case& c : cases) {
        CShellFixture fixture;
        if (!c.macros.isEmpty())
            fixture.WriteFile(QStringLiteral("macros"), c.macros);
        const QStringList args = fixture.LoadArguments(c.text);
        const QString without = OpenAndSummarise(fixture, args, false);
        const QString with = OpenAndSummarise(fixture, args, true);
        QVERIFY2(with == without, qPrintable(QStringLiteral("%1:\nwith: %2\nwithout: %3")
                                                 .arg(QLatin1String(c.name), with, without)));
    }
}

void PreloadTest::otherFilesReadAsBefore()
{
    CShellFixture fixture;
    const QString a = fixture.WriteFile(QStringLiteral("a"), DefinitionText({QStringLiteral("aa")}));
    const QString b = fixture.WriteFile(QStringLiteral("b"), DefinitionText({QStringLiteral("bb"), QStringLiteral("cc")}));
    // Started for a, the viewer opens b: b is read as it opens.
    StartDefinitionPreload(ParseCommandLine({QStringLiteral("--load"), a}));
    CZorvelApp app;
    QVERIFY(app.InitInstance({QStringLiteral("--load"), b}));
    DiscardDefinitionPreload();
    auto* doc = dynamic_cast<CZorvelDoc*>(app.GetMainFrame()->GetActiveDocument());
    QVERIFY(doc != nullptr);
    QCOMPARE(doc->m_look.m_modelSet.m_models.GetSize(), 2);
    QCOMPARE(QString::fromStdString(doc->m_look.m_modelSet.m_models[0].m_name), QStringLiteral("bb"));

    // Nothing is started for a folder, a file that is not there, or a
    // command line without --load.
    CHMMLook look;
    for (const QStringList& args : {QStringList{QStringLiteral("--load"), QDir::tempPath()},
                                    QStringList{QStringLiteral("--load"), fixture.PathOf(QStringLiteral("none"))},
                                    QStringList{a}}) {
        StartDefinitionPreload(ParseCommandLine(args));
        QVERIFY(!TakeDefinitionPreload(QFileInfo(args.back()).absoluteFilePath(), look));
        DiscardDefinitionPreload();
    }
    QCOMPARE(look.m_modelSet.m_models.GetSize(), 0);
}

void PreloadTest::readingIsTakenOnceAndOnlyIntoAnEmptySet()
{
    CShellFixture fixture;
    const QString a = fixture.WriteFile(QStringLiteral("a"), DefinitionText({QStringLiteral("aa")}));
    const QString full = QFileInfo(a).absoluteFilePath();

    CHMMLook holding;
    holding.m_modelSet.m_vecSize = 3;
    StartDefinitionPreload(ParseCommandLine({QStringLiteral("--load"), a}));
    QVERIFY(!TakeDefinitionPreload(full, holding));
    QCOMPARE(holding.m_modelSet.m_models.GetSize(), 0);

    CHMMLook fresh;
    QVERIFY(TakeDefinitionPreload(full, fresh));
    QCOMPARE(fresh.m_modelSet.m_models.GetSize(), 1);
    CHMMLook again;
    QVERIFY(!TakeDefinitionPreload(full, again));
    DiscardDefinitionPreload();
}

QTEST_MAIN(PreloadTest)
#include "PreloadTest.moc"
