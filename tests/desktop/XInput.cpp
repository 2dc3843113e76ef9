/*
 * Drives a real X server through child processes: xdotool for focus, keys, typing and the pointer,
 * xset for Num Lock, and xwd for screen dumps. Every input call goes through Xdo and RunXdo, then
 * calls Settle so Qt has taken in the resulting events before the caller checks anything.
 * Screenshot dumps the whole root window, turns the XWD bytes into a QImage with FromXwd, and cuts
 * out the widget's rectangle at its global position.
 */
#include "tests/desktop/XInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifndef ZORVEL_XDOTOOL
// The default program name applies only when the build does not define ZORVEL_XDOTOOL; ZORVEL_XWD
// below works the same way.
#define ZORVEL_XDOTOOL "xdotool"
#endif
#ifndef ZORVEL_XWD
#define ZORVEL_XWD "xwd"
#endif

namespace xinput {

namespace {

// Lets the program take in what the X server sent it.
void Settle()
{
    // qWait handles events for 30 ms; the processEvents after it also takes in whatever arrived at
    // the end of that wait.
    QTest::qWait(30);
    QApplication::processEvents();
}

QString RunXdo(const QStringList& args, bool* ok)
{
    // The run counts as success only if the process finishes within 10 s, exits normally and
    // returns 0. Its standard output is returned in every case, while standard error is only
    // logged on failure.
    QProcess process;
    process.start(QStringLiteral(ZORVEL_XDOTOOL), args);
    *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    if (!*ok)
        qWarning("xdotool %s failed: %s", qPrintable(args.join(u' ')),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Field i of an XWD header (big-endian 32-bit words).
quint32 XwdField(const QByteArray& data, int i)
{
    // Each field is a 4-byte word, so field i starts at byte 4*i; the width, field 4, is bytes 16
    // to 19. FromXwd checks for at least 100 bytes before it reads any field.
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + 4 * i;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// A screen dump of xwd's format as an image: 24 or 32 bits per pixel in
// Z format with 8-bit channels; a null image for anything else.
QImage FromXwd(const QByteArray& data)
{
    if (data.size() < 100)
        return {};
    const quint32 headerSize = XwdField(data, 0);
    const quint32 format = XwdField(data, 2);
    const int width = static_cast<int>(XwdField(data, 4));
    const int height = static_cast<int>(XwdField(data, 5));
    const bool msbFirst = XwdField(data, 7) == 1;
    const int bitsPerPixel = static_cast<int>(XwdField(data, 11));
    const int bytesPerLine = static_cast<int>(XwdField(data, 12));
    const quint32 masks[3] = {XwdField(data, 14), XwdField(data, 15), XwdField(data, 16)};
    const quint32 colours = XwdField(data, 19);
    // Pixels follow the header and the colour map, which has 12 bytes per entry. A 100-byte header
    // with 2 colours puts the first pixel at byte 124.
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width < 1 || height < 1
        || start + qint64(bytesPerLine) * height > data.size())
        return {};
    // Counts a mask's trailing zero bits, the shift that brings its channel down to bit 0. A mask
    // of 0xff0000 gives 16; a zero mask gives 0.
    const auto shift = [](quint32 mask) {
        int s = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int bytes = bitsPerPixel / 8;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.constData()) + start + qint64(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytes;
            quint32 v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= quint32(p[i]) << (8 * (msbFirst ? bytes - 1 - i : i));
            // Masks the pixel, then shifts it down. With mask 0xff00 and v = 0x123456 the channel
            // is 0x34.
            const auto channel = [&](int c) { return static_cast<int>((v & masks[c]) >> shift(masks[c])); };
            image.setPixel(x, y, qRgb(channel(0), channel(1), channel(2)));
        }
    }
    return image;
}

}  // namespace

QImage Screenshot(const QWidget* widget)
{
    // Settle runs first so queued events, paints among them, are handled before the dump.
    Settle();
    QProcess process;
    process.start(QStringLiteral(ZORVEL_XWD), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("xwd failed: %s", qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return {};
    }
    const QImage screen = FromXwd(process.readAllStandardOutput());
    if (screen.isNull())
        return {};
    const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return screen.copy(shown);
}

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
    // With --sync, xdotool waits until the server has moved the focus. Qt learns of it later, so
    // its own focus window is then waited for.
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}))
        return false;
    return WaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

bool Key(const QStringList& keys)
{
    // Keys are sent 20 ms apart.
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
    // The pointer is moved first because xdotool click acts wherever the pointer currently is.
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
    // Matches xset q's output line, spacing included.
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .contains(QStringLiteral("Num Lock:    on"));
}

bool SetNumLock(bool on)
{
    if (NumLockOn() == on)
        return true;
    // After Num_Lock is pressed, the state is read again, so true means the server really
    // switched.
    return Key(QStringLiteral("Num_Lock")) && NumLockOn() == on;
}

void Later(int ms, std::function<void()> action)
{
    // qApp is the timer's context, so the action runs in the application's thread.
    QTimer::singleShot(ms, qApp, std::move(action));
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    // qWaitFor handles events between checks and returns the last value of done().
    return QTest::qWaitFor(done, ms);
}

}  // namespace xinput
