#include "tests/desktop/XInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifndef ZORVEL_XDOTOOL
#define ZORVEL_XDOTOOL "xdotool"
#endif

namespace xinput {

namespace {

// Lets the program take in what the X server sent it.
void Settle()
{
    QTest::qWait(30);
    QApplication::processEvents();
}

QString RunXdo(const QStringList& args, bool* ok)
{
    QProcess process;
    process.start(QStringLiteral(ZORVEL_XDOTOOL), args);
    *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    if (!*ok)
        qWarning("xdotool %s failed: %s", qPrintable(args.join(u' ')),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

bool Xdo(const QStringList& args)
{
    bool ok = false;
    RunXdo(args, &ok);
    return ok;
}

bool Focus(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    const QString id = QString::number(window->winId());
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}))
        return false;
    return WaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

bool Key(const QStringList& keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
    args += keys;
    const bool ok = Xdo(args);
    Settle();
    return ok;
}

bool Key(const QString& key)
{
    return Key(QStringList{key});
}

bool Type(const QString& text)
{
    const bool ok = Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    Settle();
    return ok;
}

bool MoveMouse(const QWidget* widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    const bool ok = Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                         QString::number(global.y())});
    Settle();
    return ok;
}

bool Click(const QWidget* widget, QPoint point, int button)
{
    if (!MoveMouse(widget, point))
        return false;
    const bool ok = Xdo({QStringLiteral("click"), QString::number(button)});
    Settle();
    return ok;
}

bool NumLockOn()
{
    QProcess process;
    process.start(QStringLiteral("xset"), {QStringLiteral("q")});
    if (!process.waitForFinished(10000))
        return false;
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .contains(QStringLiteral("Num Lock:    on"));
}

bool SetNumLock(bool on)
{
    if (NumLockOn() == on)
        return true;
    return Key(QStringLiteral("Num_Lock")) && NumLockOn() == on;
}

void Later(int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, qApp, std::move(action));
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

}  // namespace xinput
