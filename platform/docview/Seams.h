// The program's modal questions to the user: message boxes, the file dialog,
// the print dialog and the print preview. Each goes through a replaceable
// hook, so that tests (and scripted runs) can answer it without a window;
// with no hook set, the ordinary Qt dialog is shown. The file dialog's hook
// and request are those of platform/gdi/Prompts.h, which the lower layers use too.
#pragma once

#include "platform/gdi/Prompts.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

// Message box styles: the button (OK is the only one) and the icon.
constexpr unsigned int MB_OK = 0x0000;
constexpr unsigned int MB_ICONERROR = 0x0010;
constexpr unsigned int MB_ICONWARNING = 0x0030;
constexpr unsigned int MB_ICONINFORMATION = 0x0040;
// The answer of a message box.
constexpr int IDOK = 1;

// Shows text in a message box with the application's name as its title, an
// OK button and the icon of type; returns IDOK.
int AfxMessageBox(const QString& text, unsigned int type = MB_OK);

using MessageBoxHook = std::function<int(const QString& text, unsigned int type)>;
// Replaces the message box (an empty hook restores it); returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The path a file chooser answers for typed (a name or path as the user typed
// it, made absolute against dir): typed itself when it exists; otherwise, when
// its file name has no suffix, typed with "." and defaultExt added.
QString ApplyDefaultSuffix(const QString& typed, const QString& dir, const QString& defaultExt);

// The filters the file dialog lists for request, in order: "Zorvel (*.zvl)".
QStringList FileDialogFilters(const CFileDialogRequest& request);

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

// Gives the questions of platform/gdi/Prompts.h real dialogs: ShowMessage goes
// to AfxMessageBox, and PromptForFile shows Qt's own (non-native) file dialog
// over the active window unless a hook answers it.
void InstallWidgetPrompts();
