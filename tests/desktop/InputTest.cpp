// The real-input harness itself: keys and text typed through the X server
// reach a focused widget, keypad keys arrive as keypad keys, and the pointer
// lands where it was sent.
#include "tests/desktop/XInput.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class InputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedTextReachesFocusedLineEdit();
    void keypadKeysCarryTheKeypadModifier();
    void pointerLandsWhereSent();
};

void InputTest::typedTextReachesFocusedLineEdit()
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.resize(300, 60);
    window.show();
    QVERIFY(xinput::Focus(&window));
    edit->setFocus();
    QVERIFY(xinput::Type(QStringLiteral("hmmdefs")));
    QVERIFY(xinput::WaitFor([edit] { return edit->text() == QStringLiteral("hmmdefs"); }));
}

// Records the key presses the widget receives, leaving out modifier keys
// (xdotool holds Shift for "plus").
class KeyRecorder : public QWidget {
public:
    QList<std::pair<int, Qt::KeyboardModifiers>> m_keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Shift)
            m_keys.append({event->key(), event->modifiers()});
    }
};

void InputTest::keypadKeysCarryTheKeypadModifier()
{
    KeyRecorder window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 100);
    window.show();
    QVERIFY(xinput::Focus(&window));
    window.setFocus();
    QVERIFY(xinput::Key(QStringList{QStringLiteral("KP_Add"), QStringLiteral("plus")}));
    QVERIFY(xinput::WaitFor([&window] { return window.m_keys.size() == 2; }));
    QCOMPARE(window.m_keys[0].first, int(Qt::Key_Plus));
    QVERIFY(window.m_keys[0].second.testFlag(Qt::KeypadModifier));
    QCOMPARE(window.m_keys[1].first, int(Qt::Key_Plus));
    QVERIFY(!window.m_keys[1].second.testFlag(Qt::KeypadModifier));
}

// Records where the pointer moved over the widget.
class MoveRecorder : public QWidget {
public:
    QPoint m_last{-1, -1};

protected:
    void mouseMoveEvent(QMouseEvent* event) override { m_last = event->position().toPoint(); }
};

void InputTest::pointerLandsWhereSent()
{
    MoveRecorder window;
    window.setMouseTracking(true);
    window.resize(300, 200);
    window.show();
    QVERIFY(xinput::Focus(&window));
    QVERIFY(xinput::MoveMouse(&window, QPoint(10, 10)));
    QVERIFY(xinput::MoveMouse(&window, QPoint(123, 45)));
    QVERIFY(xinput::WaitFor([&window] { return window.m_last == QPoint(123, 45); }));
}

QTEST_MAIN(InputTest)
#include "InputTest.moc"
