// The file chooser of the shell in the terms the document code uses: a
// title, a filter of (name, pattern) pairs with a selected pair, a default
// extension and flags. Every dialog and message box goes through the
// platform's seams, so tests can answer them.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

using DWORD = unsigned int;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// What the dialog is given. The filter holds the pairs as the framework
// writes them: name, NUL, pattern, NUL, ... ; nFilterIndex counts from 1.
struct COpenFileName {
    QString filter;
    int nMaxCustFilter = 0;  // filter pairs added so far
    int nFilterIndex = 0;
    QString defExt;
    QString title;
    DWORD flags = 0;
    // Why a chosen path is refused (the dialog then stays open); none: never.
    std::function<QString(const QString& path)> refuse;
};

// The (name, pattern) pairs of a NUL-separated filter; an unpaired last name
// is dropped.
std::vector<std::pair<QString, QString>> SplitFilter(const QString& filter);

// Runs the file dialog (open or save) through the platform seam with the
// initial name: the filter pairs, the selected pair, the default extension
// the must-exist flag and the refusal of ofn. The chosen path, or nothing when cancelled.
std::optional<QString> RunFileDialog(bool openDialog, const COpenFileName& ofn,
                                     const QString& initialName);

