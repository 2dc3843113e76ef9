// The program's modal questions to the user: message boxes, file choosers,
// the print dialog and the print preview. Each goes through a replaceable
// hook, so that tests (and scripted runs) can answer it without a window;
// with no hook set, the ordinary Qt dialog is shown.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

// Message box styles (the low bits choose the buttons, the next ones the icon).
constexpr unsigned int MB_OK = 0x0000;
constexpr unsigned int MB_OKCANCEL = 0x0001;
constexpr unsigned int MB_YESNO = 0x0004;
constexpr unsigned int MB_ICONERROR = 0x0010;
constexpr unsigned int MB_ICONQUESTION = 0x0020;
constexpr unsigned int MB_ICONWARNING = 0x0030;
constexpr unsigned int MB_ICONINFORMATION = 0x0040;
// Answers of a message box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows text in a message box with the application's name as its title and
// the buttons and icon of type; returns the button chosen (IDOK for MB_OK).
int AfxMessageBox(const QString& text, unsigned int type = MB_OK);

using MessageBoxHook = std::function<int(const QString& text, unsigned int type)>;
// Replaces the message box (an empty hook restores it); returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// What a file chooser asks.
struct CFileDialogRequest {
    QString m_title;                                     // window title; empty: Qt's own
    std::vector<std::pair<QString, QString>> m_filters;  // (name, pattern) pairs in order
    int m_filterIndex = 0;                               // 0-based pair selected at the start
    QString m_defaultExt;                                // appended to a typed name that has no
                                                         // suffix and does not exist; no dot
    bool m_mustExist = false;                            // only existing files can be chosen
    QString m_initialName;                               // name (or path) shown at the start
    bool m_open = true;                                  // true: an open dialog; false: save
    // Why a chosen path is not accepted (shown to the user, who then chooses
    // again); empty text accepts it. None: every path is accepted.
    std::function<QString(const QString& path)> m_refuse;
};

// The path a file chooser answers for typed (a name or path as the user typed
// it, made absolute against dir): typed itself when it exists; otherwise, when
// its file name has no suffix, typed with "." and defaultExt added.
QString ApplyDefaultSuffix(const QString& typed, const QString& dir, const QString& defaultExt);

// Shows a file chooser for request; the chosen path, or none when cancelled.
std::optional<QString> AfxFileDialog(const CFileDialogRequest& request, QWidget* parent = nullptr);

using FileDialogHook = std::function<std::optional<QString>(const CFileDialogRequest& request)>;
// Replaces the file chooser (an empty hook restores it); returns the previous hook.
FileDialogHook SetFileDialogHook(FileDialogHook hook);

// Shows the print dialog for printer; true when the user chose to print.
bool AfxPrintDialog(QPrinter* printer, QWidget* parent = nullptr);

using PrintDialogHook = std::function<bool(QPrinter* printer)>;
// Replaces the print dialog (an empty hook restores it); returns the previous hook.
PrintDialogHook SetPrintDialogHook(PrintDialogHook hook);

// Shows the print preview of printer; paint draws the pages onto the printer
// it is given whenever the preview needs them. Returns when the preview closes.
void AfxPrintPreview(QPrinter* printer, QWidget* parent, const std::function<void(QPrinter*)>& paint);

using PrintPreviewHook =
    std::function<void(QPrinter* printer, const std::function<void(QPrinter*)>& paint)>;
// Replaces the print preview (an empty hook restores it); returns the previous hook.
PrintPreviewHook SetPrintPreviewHook(PrintPreviewHook hook);

// Routes the widget-free prompts of the lower layers (ShowMessage and
// PromptForFile of platform/Prompts.h) through AfxMessageBox and
// AfxFileDialog, so that they show real dialogs and tests answer them here.
void InstallWidgetPrompts();
