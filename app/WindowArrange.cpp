/*
 * Places the MDI area's document windows for the Tile and Cascade commands and picks where a new
 * window goes. Tile and Cascade both take the visible, non-minimised windows in opening order from
 * ArrangedWindows and lay them out in the viewport's coordinates from AreaRect. TileGrid gives
 * Tile its rows and columns, and CascadeStep gives the offset that Cascade and a new window step
 * by. NewWindowGeometry works on plain rectangles and needs no area.
 */
#include "app/WindowArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace {

// The windows that take part in an arrangement, in the order they were opened.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    return windows;
}

QRect AreaRect(const QMdiArea* area)
{
    // Sub-window geometry is relative to the viewport, so the rectangle starts at 0,0 and takes
    // the viewport's size rather than the area's.
    return QRect(QPoint(0, 0), area->viewport()->size());
}

}  // namespace

int CascadeStep(const QMdiArea* area)
{
    const int title = area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area);
    // At least 20 pixels, even where the style reports a smaller or zero title bar.
    return std::max(title, 20);
}

QSize TileGrid(int count)
{
    // A zero or negative count gives one column of no rows.
    if (count <= kStackedTiles)
        return {1, std::max(count, 0)};
    // Finds the smallest number of rows whose square reaches count, then rounds the columns up.
    // For 5 windows rows grow to 3 and columns are (5+2)/3 = 2; for 10 windows, 4 rows and 3
    // columns.
    int rows = 1;
    while (rows * rows < count)
        ++rows;
    return {(count + rows - 1) / rows, rows};
}

void TileWindows(QMdiArea* area)
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    if (windows.isEmpty())
        return;
    const QRect rect = AreaRect(area);
    const int count = static_cast<int>(windows.size());
    const QSize grid = TileGrid(count);
    const int rows = grid.height();
    for (int row = 0, i = 0; row < rows; ++row) {
        // The last row takes what is left, its windows wider.
        const int inRow = std::min(grid.width(), count - i);
        // Edges come from integer products, so rows meet without gaps and the last bottom is the
        // full height: a height of 601 in 3 rows gives edges 0, 200, 400, 601.
        const int top = rect.height() * row / rows;
        const int bottom = rect.height() * (row + 1) / rows;
        for (int column = 0; column < inRow; ++column, ++i) {
            QMdiSubWindow* window = windows[i];
            // A maximised window is restored first so that it takes the tile's geometry.
            if (window->isMaximized())
                window->showNormal();
            const int left = rect.width() * column / inRow;
            const int right = rect.width() * (column + 1) / inRow;
            window->setGeometry(left, top, right - left, bottom - top);
        }
    }
}

void CascadeWindows(QMdiArea* area)
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows(area);
    if (windows.isEmpty())
        return;
    const QRect rect = AreaRect(area);
    const int step = CascadeStep(area);
    const int count = static_cast<int>(windows.size());
    // Example: width 1000, step 25 and 4 windows give 1000 - 75 = 925. With 20 windows, 1000 - 475
    // = 525 is under two thirds, so the width is 666.
    const QSize size(std::max(rect.width() - (count - 1) * step, rect.width() * 2 / 3),
                     std::max(rect.height() - (count - 1) * step, rect.height() * 2 / 3));
    QPoint at(0, 0);
    for (QMdiSubWindow* window : windows) {
        if (window->isMaximized())
            window->showNormal();
        // Goes back to the corner when this window would cross the right or bottom edge.
        if (at.x() + size.width() > rect.width() || at.y() + size.height() > rect.height())
            at = QPoint(0, 0);
        window->setGeometry(QRect(at, size));
        // Raising each in turn leaves the last opened on top, with each title bar showing above
        // the one before.
        window->raise();
        at += QPoint(step, step);
    }
}

QRect NewWindowGeometry(const QRect& area, const QRect* last, int step, QSize minimum)
{
    // Takes three quarters of the area, raised to minimum, then cut to the area. An 800x600 area
    // gives 600x450; a 200x150 area gives 200x150 even though minimum is 300x200. Only the area's
    // size counts; its position is ignored.
    const QSize size(std::min(std::max(area.width() * 3 / 4, minimum.width()), area.width()),
                     std::min(std::max(area.height() * 3 / 4, minimum.height()), area.height()));
    QPoint at(0, 0);
    if (last != nullptr) {
        at = last->topLeft() + QPoint(step, step);
        // A negative offset, or one that would push the window past the right or bottom edge,
        // sends it back to the corner.
        if (at.x() < 0 || at.y() < 0 || at.x() + size.width() > area.width()
            || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
    }
    return QRect(at, size);
}
