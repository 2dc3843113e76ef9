// The keypad entries of the accelerator table (keypad + and -), given for
// real key presses. Qt's shortcut map matches a key event through the keys
// that the platform says it could stand for; on X11 and Wayland that list
// leaves out the keypad modifier, so a real press of keypad + reaches the map
// as a plain "+" and matches nothing (synthetic events, as Qt Test sends
// them, carry the modifier into the map and do match). The key press itself
// still carries the keypad modifier: this filter gives the command for it.
// The main keyboard's keys carry no keypad modifier and give nothing.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

class CKeypadKeys : public QObject {
public:
    // Carries out a command id; true when it was carried out.
    using Handler = std::function<bool(int id)>;

    // Watches every key press of the application that is meant for window
    // (its own widgets, not a dialog or popup above it) and gives handler the
    // command of a matching keypad accelerator. Installs itself on the
    // application; owned by window.
    CKeypadKeys(QWidget* window, Handler handler);
    ~CKeypadKeys() override;

    // The command of a keypad accelerator for key with modifiers, or 0.
    static int CommandFor(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Handler m_handler;
};
