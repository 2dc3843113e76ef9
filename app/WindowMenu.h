// The list of open document windows at the end of the Window menu, as desktop
// MDI programs keep it: "&1 hmmdefs - Zorvel1", ... in the order the windows
// were opened, the active one checked; choosing an entry activates its window.
#pragma once

class QMdiArea;
class QMenu;

// Keeps menu's window list up to date with area's windows each time the menu
// is about to show.
void AttachWindowList(QMenu* menu, QMdiArea* area);
// Rebuilds the list at the end of menu now.
void FillWindowList(QMenu* menu, QMdiArea* area);
