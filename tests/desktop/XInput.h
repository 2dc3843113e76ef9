// Real input for tests on a real X server: key presses, typing and mouse
// moves go through the X test extension (xdotool), so they reach the program
// exactly as a user's would, through the X server and Qt's xcb platform.
// There is no window manager on the test server: windows are focused
// explicitly, as a window manager would on a click.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace xinput {

// Runs xdotool with args and waits for it; false (with a warning naming the
// command) when it cannot run or fails.
bool Xdo(const QStringList& args);

// Gives the keyboard focus to widget's top-level window through the X server
// and waits until Qt reports that window active; false on time-out.
bool Focus(QWidget* widget);

// Presses and releases keys given in xdotool's names ("KP_Add", "ctrl+s",
// "Return"), one after another, to the window that has the focus; then lets
// the program handle them.
bool Key(const QStringList& keys);
bool Key(const QString& key);

// Types text into the window that has the focus; then lets the program handle it.
bool Type(const QString& text);

// Moves the pointer to point, in widget's coordinates; then lets the program
// handle the move.
bool MoveMouse(const QWidget* widget, QPoint point);

// Clicks mouse button (1 left, 3 right) at point in widget's coordinates.
bool Click(const QWidget* widget, QPoint point, int button = 1);

// Whether the X server's Num Lock is on; SetNumLock switches it to on.
bool NumLockOn();
bool SetNumLock(bool on);

// What the X server shows of widget now, read back from the server's screen
// with xwd (after the program has painted what it had to); a null image
// when xwd fails or its picture is of a kind not read here.
QImage Screenshot(const QWidget* widget);

// Runs action from the event loop once ms milliseconds have passed: the way
// to act inside a modal dialog that blocks the test's own code.
void Later(int ms, std::function<void()> action);

// Processes events until done() is true or ms milliseconds have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

}  // namespace xinput
