/*
 * Maps string ids to the program's texts through a constant table that is searched in order. It
 * also splits a command's text at its line feeds into the status-bar prompt (part 0) and the
 * tooltip (part 1). LoadResString is the single lookup. CommandPrompt and CommandTip go through
 * Part, which looks the text up again on each call. Ids of the recent-file commands after the
 * first borrow the first one's text.
 */
#include "app/Strings.h"

#include "app/Resource.h"

#include <QStringList>

namespace {

// One row of the table: an id and its text as UTF-8. The table is searched front to back, so of
// two rows with one id the first wins.
struct StringEntry {
    int id;
    const char* text;
};

// The program's own strings, then the texts of the standard ids.
constexpr StringEntry kStrings[] = {
    {IDR_MAINFRAME, "Zorvel"},
    {IDR_ZORVELTYPE, "\nZorvel\nZorvel\nZorvel\n.zvl\nZorvel.Document\nZorvel Document"},
    {IDC_MODEL, "Change current phone\nGo to phone"},
    {IDC_CONTEXTFILTER,
     "List only the models whose name matches a pattern such as *-i+*, or whose centre phone is the one given"
     "\nFilter by context"},
    {AFX_IDS_APP_TITLE, "Zorvel"},
    {IDS_NEWFROMFILE, "New Document from Definition File"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_EDIT_COPY, "Copy the page as shown and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_FILE_EXPORTPAGE, "Write the page as a PNG or BMP image\nExport Page"},
    {ID_VIEW_RANGEPERDIM, "Give every dimension's strip its own value range instead of its group's\nRange per Dimension"},
    {ID_VIEW_DIFFERENCE,
     "Draw each image as this file's density less the linked file's: red where this one is larger, blue where the"
     " other is\nDifference"},
    {ID_VIEW_NEXTMODEL, "Show the next model of the list\nNext Model"},
    {ID_VIEW_PREVMODEL, "Show the previous model of the list\nPrevious Model"},
    {ID_VIEW_RELOAD, "Read the definition file again, keeping the model and grid size\nReload"},
    {ID_WINDOW_LINKMODELS, "Make every document show the model chosen in any of them\nLink Models"},
    {ID_WINDOW_CHANGES, "List the states ranked by how much they changed from another open file\nChanges"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_SAVEFILE, "Save As"},
    {AFX_IDS_ALLFILTER, "All Files (*)"},
};

// Returns part index of id's text split at each line feed, or an empty string when there are fewer
// parts. A text without a line feed is one part, so index 0 gives the whole text and index 1 an
// empty string. A text that starts with a line feed gives an empty part 0.
QString Part(int id, int index)
{
    const QString text = LoadResString(id);
    const QStringList parts = text.split(QLatin1Char('\n'));
    return index < parts.size() ? parts[index] : QString();
}

}  // namespace

QString LoadResString(int id)
{
    for (const StringEntry& entry : kStrings)
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    // Every recent-file entry after the first shares the first one's text, found by one further
    // lookup: ID_FILE_MRU_FILE1 + 3 gives the text stored for ID_FILE_MRU_FILE1.
    if (id > ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
        return LoadResString(ID_FILE_MRU_FILE1);
    // An id that is neither in the table nor a recent-file entry gives an empty string.
    return {};
}

QString CommandPrompt(int id)
{
    // For IDR_ZORVELTYPE, whose text starts with a line feed, this is empty.
    return Part(id, 0);
}

QString CommandTip(int id)
{
    return Part(id, 1);
}
