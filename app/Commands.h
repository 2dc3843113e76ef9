// The menus, the accelerator table and the toolbar of the viewer, as tables.
// Menu texts keep their tab and the key name after it, as shown in the menu.
#pragma once

#include <QKeyCombination>

#include <span>

// One menu item: a command with its text, or a separator (id 0). The item
// with ID_FILE_MRU_FILE1 is the place of the recent-file list.
struct MenuItemDef {
    const char* text;
    int id;
};

// One popup of the menu bar with its items in order.
struct PopupDef {
    const char* title;
    std::span<const MenuItemDef> items;
};

// One accelerator: a key with its modifiers and the command it gives.
struct AccelDef {
    QKeyCombination key;
    int id;
};

// Menu 128: shown while no document window is active.
std::span<const PopupDef> MainFrameMenu();
// Menu 129: shown while a document window is active.
std::span<const PopupDef> DocumentMenu();
// Accelerator table 128: serves every window.
std::span<const AccelDef> Accelerators();
// Toolbar 128: command ids of the buttons in order, 0 for a separator. The
// toolbar bitmap holds one image per non-separator button in this order.
std::span<const int> ToolBarButtons();
// Commands that nothing handles: always disabled (Undo, Cut, Paste).
bool IsUnhandledCommand(int id);
// Commands handled by the active model view: disabled with no view.
bool IsViewCommand(int id);
// Commands of the active document (Close, Save, Save As): disabled without one.
bool IsDocumentCommand(int id);
