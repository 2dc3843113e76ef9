// The string table: the program's texts by id (the main window's and the
// document type's strings, command prompts and tips, status indicators,
// dialog titles and the "All Files" filter).
#pragma once

#include <QString>

// The text of string id; an empty string for an id the table does not hold.
QString LoadResString(int id);

// The status bar prompt of command id: the part of its string before the
// line feed; empty when it has none.
QString CommandPrompt(int id);
// The tooltip of command id: the part after the line feed; empty when none.
QString CommandTip(int id);
