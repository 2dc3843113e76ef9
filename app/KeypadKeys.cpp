/*
 * Watches every key press in the application and maps keys carrying the keypad modifier to
 * commands from the accelerator table. It removes itself from the application when destroyed.
 */
#include "app/KeypadKeys.h"

#include "app/Commands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

CKeypadKeys::CKeypadKeys(QWidget* window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

CKeypadKeys::~CKeypadKeys()
{
    qApp->removeEventFilter(this);
}

int CKeypadKeys::CommandFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::KeypadModifier))
        return 0;
    for (const AccelDef& accel : Accelerators()) {
        // The modifiers must match exactly, so keypad + with Ctrl held finds no entry.
        if (accel.key.key() == key && accel.key.keyboardModifiers() == modifiers)
            return accel.id;
    }
    return 0;
}

bool CKeypadKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int id = CommandFor(key->key(), key->modifiers());
    // A press meant for another window, or one made while a popup or modal dialog is up, passes on
    // untouched, as does a press the handler refuses.
    if (id == 0 || static_cast<QWidget*>(watched)->window() != m_window
        || QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr)
        return false;
    if (!m_handler(id))
        return false;
    key->accept();
    return true;
}
