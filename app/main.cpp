// zorvel: the viewer. Without arguments it asks for a definition file first;
// "zorvel FILE..." opens each file (definition files with their models);
// "zorvel --load FILE..." opens one new document per definition file.
// --help and --version answer on stdout without opening a window; a wrong
// command line gets the usage on stderr and exit status 2. Without a display
// one line says so and the exit status is 1.
#include "app/DisplayCheck.h"
#include "app/Preload.h"
#include "app/ZorvelApp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    // The command line is checked before the display is opened, so that
    // "zorvel --help" works anywhere.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const CCommandLineInfo info = ParseCommandLine(args);
    switch (info.m_kind) {
    case CCommandLineInfo::showHelp:
    case CCommandLineInfo::showVersion:
        std::fputs(info.m_text.toLocal8Bit().constData(), stdout);
        return 0;
    case CCommandLineInfo::usageError:
        std::fprintf(stderr, "zorvel: %s\n\n%s", info.m_error.toLocal8Bit().constData(),
                     info.m_text.toLocal8Bit().constData());
        return 2;
    default:
        break;
    }
    // Without a display Qt would abort; say so in one line instead.
    if (const std::string problem = DisplayProblem(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"));
        !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // A large set reads while the windows come up.
    StartDefinitionPreload(info);
    QApplication qtApp(argc, argv);
    CZorvelApp app;
    const bool started = app.InitInstance(QApplication::arguments().mid(1));
    DiscardDefinitionPreload(); // a reading no document took
    if (!started)
        return 1;
    return QApplication::exec();
}
