/*
 * Keeps the viewer's menus, accelerators, toolbar and command groups as constant tables at
 * namespace scope. The accessors hand them out as spans over that static storage, so the views
 * stay valid for the whole run and callers walk them without copying. The three Is...Command tests
 * do a linear search in their short arrays, so an id listed in none of them answers false.
 */
#include "app/Commands.h"

#include "app/Resource.h"

#include <algorithm>
#include <array>

namespace {

// Null text with id 0 marks a separator; readers test the id, and MenuText also skips null text,
// so a separator never yields a label.
constexpr MenuItemDef kSeparator{nullptr, 0};

// Shown with no document open, so Close, Save and printing are left out here.
constexpr MenuItemDef kMainFile[] = {
    {"&New\tCtrl+N", ID_FILE_NEW},
    {"&Open...\tCtrl+O", ID_FILE_OPEN},
    kSeparator,
    {"P&rint Setup...", ID_FILE_PRINT_SETUP},
    kSeparator,
    {"Recent File", ID_FILE_MRU_FILE1},
    kSeparator,
    {"E&xit", ID_APP_EXIT},
};

constexpr MenuItemDef kBars[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR},
    {"&Status Bar", ID_VIEW_STATUS_BAR},
};

constexpr MenuItemDef kHelp[] = {
    {"&About Zorvel...", ID_APP_ABOUT},
};

// Both menu bars use kHelp, so a change to it shows in each of them.
constexpr PopupDef kMainMenu[] = {
    {"&File", kMainFile},
    {"&View", kBars},
    {"&Help", kHelp},
};

// Repeats New, Open, Print Setup, the recent-file place and Exit of kMainFile, so each copy must
// be edited alike.
constexpr MenuItemDef kDocFile[] = {
    {"&New\tCtrl+N", ID_FILE_NEW},
    {"&Open...\tCtrl+O", ID_FILE_OPEN},
    {"&Close", ID_FILE_CLOSE},
    {"&Save\tCtrl+S", ID_FILE_SAVE},
    {"Save &As...", ID_FILE_SAVE_AS},
    {"Export Pa&ge...", ID_FILE_EXPORTPAGE},
    kSeparator,
    {"&Print...\tCtrl+P", ID_FILE_PRINT},
    {"Print Pre&view", ID_FILE_PRINT_PREVIEW},
    {"P&rint Setup...", ID_FILE_PRINT_SETUP},
    kSeparator,
    {"Recent File", ID_FILE_MRU_FILE1},
    kSeparator,
    {"E&xit", ID_APP_EXIT},
};

constexpr MenuItemDef kDocEdit[] = {
    {"&Undo\tCtrl+Z", ID_EDIT_UNDO},
    kSeparator,
    {"Cu&t\tCtrl+X", ID_EDIT_CUT},
    {"&Copy\tCtrl+C", ID_EDIT_COPY},
    {"&Paste\tCtrl+V", ID_EDIT_PASTE},
    kSeparator,
    {"&Invert colors", ID_EDIT_INVERTCOLORS},
};

constexpr MenuItemDef kDocView[] = {
    {"&Toolbar", ID_VIEW_TOOLBAR},
    {"&Status Bar", ID_VIEW_STATUS_BAR},
    kSeparator,
    {"St&retch\tNumPad +", ID_VIEW_STRETCH},  // T is Toolbar's
    {"&Condense\tNumPad -", ID_VIEW_CONDENCE},
    {"&Default Scale", ID_VIEW_DEFAULTSCALE},
    kSeparator,
    {"Show &Means\tCtrl+M", ID_VIEW_SHOWMEANS},
    {"R&ange per Dimension", ID_VIEW_RANGEPERDIM},
    {"Di&fference", ID_VIEW_DIFFERENCE},
    kSeparator,
    {"&Next Model\tCtrl+PgDn", ID_VIEW_NEXTMODEL},
    {"Pre&vious Model\tCtrl+PgUp", ID_VIEW_PREVMODEL},
    {"Re&load\tF5", ID_VIEW_RELOAD},
};

constexpr MenuItemDef kDocWindow[] = {
    {"&New Window", ID_WINDOW_NEW},
    {"&Cascade", ID_WINDOW_CASCADE},
    {"&Tile", ID_WINDOW_TILE_HORZ},
    {"&Arrange Icons", ID_WINDOW_ARRANGE},
    kSeparator,
    {"&Link Models", ID_WINDOW_LINKMODELS},
    {"C&hanges", ID_WINDOW_CHANGES},
};

constexpr PopupDef kDocMenu[] = {
    {"&File", kDocFile},
    {"&Edit", kDocEdit},
    {"&View", kDocView},
    {"&Window", kDocWindow},
    {"&Help", kHelp},
};

constexpr AccelDef kAccelerators[] = {
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
    {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
    // The numeric keypad's keys only: the main keyboard's + and - give nothing.
    {Qt::KeypadModifier | Qt::Key_Plus, ID_VIEW_STRETCH},
    {Qt::KeypadModifier | Qt::Key_Minus, ID_VIEW_CONDENCE},
    {Qt::CTRL | Qt::Key_M, ID_VIEW_SHOWMEANS},
    {Qt::CTRL | Qt::Key_PageDown, ID_VIEW_NEXTMODEL},
    {Qt::CTRL | Qt::Key_PageUp, ID_VIEW_PREVMODEL},
    {QKeyCombination(Qt::Key_F5), ID_VIEW_RELOAD},
};

// The eight non-zero ids take the strip's images in order, so Cut, the fourth button, gets the
// fourth image; adding a button means adding its image at the same place.
constexpr int kToolBar[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
    ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
    ID_FILE_PRINT, 0,
    ID_APP_ABOUT,
};

constexpr std::array kUnhandled{ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE};
// Printing counts as a view command: the active view prints itself, and with no view these are
// disabled.
constexpr std::array kViewCommands{
    ID_EDIT_INVERTCOLORS, ID_VIEW_STRETCH, ID_VIEW_CONDENCE, ID_VIEW_DEFAULTSCALE,
    ID_VIEW_SHOWMEANS, ID_VIEW_RANGEPERDIM, ID_VIEW_DIFFERENCE, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW};
constexpr std::array kDocumentCommands{ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS};

template <typename Table>
bool Contains(const Table& table, int id)
{
    // Works for both std::array and plain arrays through begin and end; a linear search suits
    // these short tables.
    return std::find(table.begin(), table.end(), id) != table.end();
}

}  // namespace

std::span<const PopupDef> MainFrameMenu()
{
    return kMainMenu;
}

std::span<const PopupDef> DocumentMenu()
{
    return kDocMenu;
}

std::span<const AccelDef> Accelerators()
{
    return kAccelerators;
}

std::span<const int> ToolBarButtons()
{
    return kToolBar;
}

bool IsUnhandledCommand(int id)
{
    return Contains(kUnhandled, id);
}

bool IsViewCommand(int id)
{
    return Contains(kViewCommands, id);
}

bool IsDocumentCommand(int id)
{
    return Contains(kDocumentCommands, id);
}
