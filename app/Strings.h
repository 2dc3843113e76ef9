// The string table: the program's own strings and the framework's standard
// texts that the shell shows (command prompts, indicators, dialog titles).
#pragma once

#include <QString>

// The text of string id; an empty string for an id the table does not hold.
QString LoadResString(int id);

// The status bar prompt of command id: the part of its string before the
// line feed; empty when it has none.
QString CommandPrompt(int id);
// The tooltip of command id: the part after the line feed; empty when none.
QString CommandTip(int id);

// Fields of a document template string, in the framework's order.
enum class DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
};

// Field index of a template string ("\n"-separated); empty when the string
// has fewer fields.
QString DocStringField(const QString& templateString, DocStringIndex index);
