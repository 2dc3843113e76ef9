// The CAPS, NUM and SCRL panes of the status bar. Each shows its text while
// the lock is on and stays blank otherwise. Qt tells the lock state only with
// key events on X11 (in the native modifiers), so the panes follow the last
// key event there and stay blank elsewhere.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <vector>

class QLabel;
class QWidget;

// Which locks are on: caps, num, scroll.
using LockStates = std::array<bool, 3>;
// What the panes show while their lock is on: caps, num, scroll.
using LockTexts = std::array<QString, 3>;

// The lock states in an X11 key event's native modifier mask (Lock and Mod2;
// the scroll lock is not among them).
LockStates LockStatesFromX11(unsigned int nativeModifiers);

class CLockIndicators : public QObject {
public:
    // Three panes made as children of parent, showing texts; follows every
    // key event of the application.
    CLockIndicators(QWidget* parent, const LockTexts& texts);
    ~CLockIndicators() override;

    // The panes: CAPS, NUM, SCRL.
    std::vector<QLabel*> Labels() const;
    // Shows each pane's text while its lock is on.
    void SetStates(const LockStates& states);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, 3> m_labels{};
    LockTexts m_texts;
    bool m_x11 = false;
};
