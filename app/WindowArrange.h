// Arranging the document windows inside the MDI area, as desktop MDI
// programs do: Tile stacks full-width windows one above another (the wide
// model pages keep their width), in a grid when there are more than three;
// Cascade overlaps them at a large size, and a new window opens cascaded
// from the last one, inside the area.
#pragma once

#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

// Step from one cascaded window to the next: about a title bar's height.
int CascadeStep(const QMdiArea* area);

// Up to this many windows Tile stacks them one above another.
constexpr int kStackedTiles = 3;

// Columns (width) and rows (height) that Tile gives count windows: one
// column of up to kStackedTiles rows; beyond that as many rows as the
// square root of count, rounded up, and as many columns as that takes.
QSize TileGrid(int count);

// Window > Tile: the windows that are not minimised, in the order they were
// opened, fill the area row by row in TileGrid's rows of equal height; the
// windows of a row share its width (the last row, with fewer, gets wider
// ones). Up to three windows each get the full width (the wide model pages
// keep their width). Minimised windows stay where they are.
void TileWindows(QMdiArea* area);

// Window > Cascade: every window that is not minimised, in the order they
// were opened, one step right and down from the one before (back at the
// top-left corner when the next would leave too little room), all of one
// size: the area less the steps of the windows, but never below two thirds
// of it.
void CascadeWindows(QMdiArea* area);

// Where a new window goes in an area of size area: one step right and down
// from last (the top-left corner when there is none, or when the step would
// leave less than the window's size), three quarters of the area's width
// and height, at least minimum, never beyond the area.
QRect NewWindowGeometry(const QRect& area, const QRect* last, int step, QSize minimum = QSize(300, 200));
