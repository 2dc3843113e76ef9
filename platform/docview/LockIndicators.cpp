/*
 * Builds the three lock panes and watches every application event, updating the panes from the
 * native modifiers of key presses and releases when the platform is xcb.
 */
#include "platform/docview/LockIndicators.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

// The X11 Lock modifier bit is read as caps lock; Mod2 below is read as num lock.
constexpr unsigned int kX11LockMask = 1u << 1;
constexpr unsigned int kX11Mod2Mask = 1u << 4;

}  // namespace

LockStates LockStatesFromX11(unsigned int nativeModifiers)
{
    // The scroll state is always false here.
    return {(nativeModifiers & kX11LockMask) != 0, (nativeModifiers & kX11Mod2Mask) != 0, false};
}

CLockIndicators::CLockIndicators(QWidget* parent, const LockTexts& texts)
    : QObject(parent), m_texts(texts), m_x11(QGuiApplication::platformName() == QStringLiteral("xcb"))
{
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        auto* label = new QLabel(parent);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        const QString& text = m_texts[i];
        // Each pane is as wide as its text plus 8 pixels, so showing the text does not resize it.
        label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(text) + 8);
        label->setObjectName(text);
        m_labels[i] = label;
    }
    qApp->installEventFilter(this);
}

CLockIndicators::~CLockIndicators()
{
    qApp->removeEventFilter(this);
}

std::vector<QLabel*> CLockIndicators::Labels() const
{
    return {m_labels.begin(), m_labels.end()};
}

void CLockIndicators::SetStates(const LockStates& states)
{
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(states[i] ? m_texts[i] : QString());
}

bool CLockIndicators::eventFilter(QObject* watched, QEvent* event)
{
    // On other platforms no event changes the panes, so they keep the empty text that a new QLabel
    // starts with.
    if (m_x11 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        SetStates(LockStatesFromX11(static_cast<QKeyEvent*>(event)->nativeModifiers()));
    // The event is never consumed, so key handling elsewhere goes on as before.
    return QObject::eventFilter(watched, event);
}
