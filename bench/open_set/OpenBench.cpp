// The viewer opening a definition file as `zorvel --load FILE` does, ended
// as soon as the first model page has been painted: the time a user waits
// for a set to show. compare.py times it beside `zorvel-cli info FILE`.
//
//   bench_open_set FILE      (run with QT_QPA_PLATFORM=offscreen)
//
// Prints the milliseconds from the start of main to the end of the first
// paint of a model view and ends the process there, without taking the
// windows apart; the status is 1 when no page was painted within a minute.
#include "app/Preload.h"
#include "app/ZorvelApp.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Quits the event loop right after the first paint of a model view's page.
class CFirstPaint : public QObject {
public:
    explicit CFirstPaint(Clock::time_point start) : m_start(start) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_painted)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || dynamic_cast<CZorvelView*>(widget->parentWidget()) == nullptr)
            return false;
        m_painted = true;
        // Once this paint is over.
        QTimer::singleShot(0, qApp, [this] {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
            std::printf("%.1f\n", ms);
            // The process ends here: the page is on the screen, and what
            // follows in a real session is the user's, not the wait for
            // the page. Taking the windows and the set apart would add the
            // time of freeing every component to what compare.py measures.
            std::fflush(stdout);
            std::_Exit(0);
        });
        return false;
    }

private:
    Clock::time_point m_start;
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_open_set FILE\n");
        return 2;
    }
    const QStringList args{QStringLiteral("--load"), QString::fromLocal8Bit(argv[1])};
    StartDefinitionPreload(ParseCommandLine(args));
    QApplication qtApp(argc, argv);
    CFirstPaint firstPaint(start);
    qtApp.installEventFilter(&firstPaint);
    QTimer::singleShot(60000, &qtApp, [] { QApplication::exit(1); });
    CZorvelApp app;
    const bool started = app.InitInstance(args);
    DiscardDefinitionPreload();
    if (!started)
        return 1;
    return QApplication::exec();
}
