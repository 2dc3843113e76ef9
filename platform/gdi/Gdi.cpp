/*
 * Implements CDC by drawing through a QPainter that it begins on the device when constructed and
 * ends when destroyed; every drawing call returns early when that painter could not begin. The
 * text colour, background mode and background colour are plain fields read at each TextOut. The
 * selected font is also pushed into the active painter, so measuring through Metrics and drawing
 * use the same font.
 */
#include "platform/gdi/Gdi.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QString>

namespace {

// COLORREF keeps red in the low byte, green in the next and blue in the third, so 0x0000ff gives
// pure red; the top byte is ignored.
QColor ToQColor(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                  static_cast<int>((color >> 16) & 0xff));
}

// Passing the size keeps the whole string, including any zero bytes inside it.
QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CDC::CDC(QPaintDevice* device, const QTransform& flip)
    : m_device(device), m_flip(flip), m_font(DefaultFont())
{
    // Without a device there is no painter: drawing does nothing, but GetTextExtent still measures
    // with screen-independent metrics.
    if (m_device == nullptr)
        return;
    m_painter = std::make_unique<QPainter>();
    // When begin fails the painter is dropped, so GetPainter returns nullptr and every drawing
    // call returns early.
    if (!m_painter->begin(m_device)) {
        m_painter.reset();
        return;
    }
    // The flip is set before any drawing, so all later client coordinates pass through it.
    m_painter->setTransform(m_flip);
    m_painter->setFont(m_font);
}

CDC::~CDC()
{
    // Only a painter that began successfully is kept, so end is called only on an active painter.
    if (m_painter)
        m_painter->end();
}

QFont CDC::DefaultFont()
{
    // DejaVu Sans (fonts-dejavu-core) at 11 pixels: "0000000" measures 49
    // pixels, the width of the classic system font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color)
{
    if (!m_painter || rect.IsRectEmpty())
        return;
    m_painter->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(color));
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    const COLORREF old = m_textColor;
    // Masking drops the top byte, so GetTextColor returns only the red, green and blue bytes.
    m_textColor = color & 0xffffff;
    return old;
}

int CDC::SetBkMode(int mode)
{
    const int old = m_bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE)
        m_bkMode = mode;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF old = m_bkColor;
    m_bkColor = color & 0xffffff;
    return old;
}

void CDC::TextOut(int x, int y, const std::string& text)
{
    if (!m_painter || text.empty())
        return;
    const QString str = ToQString(text);
    const QFontMetrics metrics = Metrics();
    // The box starts at (x, y), the text's top-left corner, and is the text's advance width by the
    // font height.
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(x, y, metrics.horizontalAdvance(str), metrics.height()),
                            ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    // drawText expects the baseline, so the ascent is added to the top: with an ascent of 9, text
    // at y = 10 has its baseline at 19.
    m_painter->drawText(QPoint(x, y + metrics.ascent()), str);
}

QFontMetrics CDC::Metrics() const
{
    // Measured for the device, so that point sizes follow a printer's resolution.
    return m_device != nullptr ? QFontMetrics(m_font, m_device) : QFontMetrics(m_font);
}

CSize CDC::GetTextExtent(const std::string& text)
{
    const QFontMetrics metrics = Metrics();
    return CSize{metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

QFont CDC::SelectFont(const QFont& font)
{
    QFont old = m_font;
    m_font = font;
    // A context without a painter only records the font, which Metrics still uses.
    if (m_painter)
        m_painter->setFont(m_font);
    return old;
}

void CDC::Flush()
{
    // The raster engine writes straight into the device's memory, so there is
    // nothing queued; this is the point where direct writes may begin.
}

QPainter* CDC::GetPainter()
{
    return m_painter.get();
}
