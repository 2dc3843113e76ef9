// Workspaces: what Save writes into a document file (.zvl) and what opening
// one restores. A small versioned text file, one item per line:
//
//   zorvel-workspace 1
//   link-models on
//   frame 40 30 1200 800
//   document "hmm3/hmmdefs"
//   macros "hmm3/macros"
//   grid 300
//   document "/data/run2/hmm9/hmmdefs"
//   grid 256
//   window 1 0 0 600 400 normal
//   model "aa" 1
//   invert off
//   show-means on
//   window 2 600 0 600 400 normal
//   model "aa" 1
//   invert on
//   show-means off
//   active
//
// The first line names the format and its version. "document" starts a
// definition file (numbered 1, 2, ... in order), with the macros files read
// before it ("macros", in order) and its grid size. "window" starts a window
// of document N with its place in the window area (x, y, width, height) and
// its state (normal, maximized, minimized); the lines after it give its
// model (name and which of that name, from 1), its options, and "active" on
// the window that was active. Paths are relative to the workspace's folder
// where the file lies in it or below, absolute otherwise; texts are quoted
// with \" \\ \n escapes. Blank lines and lines starting with '#' are
// skipped, and so is a line whose first word is not known (what a later
// version adds), so the format can grow without a new version number. A
// higher version number is refused; so is a known item with wrong values or
// out of place, naming the line.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The first word of every workspace; a file that begins with it is one.
extern const char* const kWorkspaceMagic;
// The version this program writes and the highest it reads.
constexpr int kWorkspaceVersion = 1;

struct CWorkspaceWindow {
    int m_document = 0;          // index into CWorkspace::m_documents
    QRect m_geometry;            // in the window area
    QString m_state = QStringLiteral("normal");  // normal, maximized or minimized
    QString m_modelName;         // empty: the first model
    int m_modelOccurrence = 1;   // which model of that name, from 1
    bool m_invert = false;
    bool m_showMeans = true;
    std::optional<bool> m_rangePerDimension;  // kept where the viewer has the option
    bool m_active = false;
};

struct CWorkspaceDocument {
    QString m_path;              // absolute
    QStringList m_macros;        // absolute, in reading order
    int m_gridSize = 256;
};

struct CWorkspace {
    bool m_linkModels = false;
    std::optional<QRect> m_frame;  // the main window, where it was recorded
    std::vector<CWorkspaceDocument> m_documents;
    std::vector<CWorkspaceWindow> m_windows;  // in the order they were opened
};

// Why a workspace cannot be read: the line (0: the whole file) and reason.
struct CWorkspaceError {
    int m_line = 0;
    QString m_reason;
};

// Whether text (a file's start) begins a workspace.
bool IsWorkspaceText(const QByteArray& text);

// The workspace as the text of a file in folder base.
QByteArray WriteWorkspace(const CWorkspace& workspace, const QDir& base);

// The workspace of a file in folder base holding text; nothing (and error
// filled) when it is damaged or of a later version.
std::optional<CWorkspace> ReadWorkspace(const QByteArray& text, const QDir& base, CWorkspaceError* error);
