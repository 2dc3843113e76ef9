// A device context over QPainter, in the geometry and colour types of
// platform/core/WinTypes.h.
//
// CDC draws text and fills onto any QPaintDevice: a window, a printer page, or
// the pixel memory of an off-screen surface. For a surface whose rows are
// stored bottom-up the context carries a flipping transform, so callers always
// use top-down client coordinates.
#pragma once

#include "platform/core/WinTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <memory>
#include <string>

// Background modes of SetBkMode (Qt::TransparentMode, Qt::OpaqueMode).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Device context: text colour, background mode, selected font, text output and
// fills, over one QPainter that the context owns while it is active.
class CDC {
public:
    // A context drawing onto device; flip maps client coordinates to device
    // coordinates (identity for windows and printers).
    explicit CDC(QPaintDevice* device, const QTransform& flip = QTransform());
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // Fills rect with a solid colour.
    void FillSolidRect(const CRect& rect, COLORREF color);
    // Sets the text colour; returns the previous one.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    // Sets TRANSPARENT or OPAQUE (other values are ignored); returns the previous mode.
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    // Colour behind text in OPAQUE mode (white at first); returns the previous one.
    COLORREF SetBkColor(COLORREF color);
    // Writes text with its top-left corner at (x, y) in the current font and
    // text colour (UTF-8; in OPAQUE mode over a box of the background colour).
    void TextOut(int x, int y, const std::string& text);
    // Width and height of text in the current font.
    CSize GetTextExtent(const std::string& text);
    // Selects font; returns the font it replaces.
    QFont SelectFont(const QFont& font);
    // The currently selected font.
    QFont GetCurrentFont() const { return m_font; }
    // Completes all drawing so far, so that direct writes into the device's
    // memory come after it (GdiFlush).
    void Flush();
    // The painter (active while the context lives); nullptr if it could not begin.
    QPainter* GetPainter();
    QPaintDevice* GetDevice() const { return m_device; }

    // The default font of new contexts, fixed so that pages look alike
    // everywhere: DejaVu Sans at 11 pixels ("0000000" is 49 pixels wide).
    static QFont DefaultFont();

private:
    QFontMetrics Metrics() const;

    QPaintDevice* m_device;
    QTransform m_flip;
    std::unique_ptr<QPainter> m_painter;
    QFont m_font;
    COLORREF m_textColor = 0;
    int m_bkMode = OPAQUE;
    COLORREF m_bkColor = 0xffffff;
};
