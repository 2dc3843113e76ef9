// What the program may do with a file on disk. Its own document files (.zvl)
// are workspaces (or empty, as earlier versions wrote them); every other
// file, an HMM definition file above all, is the user's data: the program
// reads it and never writes into it.
#pragma once

#include <QString>

// Whether path is an existing regular file named *.zvl with nothing in it
// (an empty Zorvel document, as earlier versions wrote them). An empty file of another name is nobody's document: it reads as a definition
// file (with no models) and is never written.
bool IsEmptyZorvelDocument(const QString& path);

// Whether path is an existing regular file that begins as a workspace does
// (its first word names the format), whatever its name.
bool IsWorkspaceFile(const QString& path);
// Either of the two: a file the program wrote and may write again.
bool IsZorvelDocument(const QString& path);

// Why a document may not be saved as path: the message for the user; empty
// when path does not exist or is a Zorvel document (a workspace or an empty
// one). Model files and the open definition files are refused by the rule
// every write obeys (WriteRefusalText), which this asks.
QString ReplaceRefusal(const QString& path);
// Why a page may not be exported to path: the same rule for a picture, which
// may replace an earlier export but never a model file or an open one.
QString ExportRefusal(const QString& path);

// Why path cannot be opened for reading (missing, a folder, no permission);
// empty when it can.
QString OpenProblem(const QString& path);

// The document file name proposed for saving what was read from path: beside
// it, its suffix replaced by (or, without one, followed by) ".zvl".
QString ProposedDocumentName(const QString& path);
