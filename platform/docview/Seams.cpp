/*
 * Puts every prompt of the program behind a replaceable hook: AfxMessageBox, AfxPrintDialog and
 * AfxPrintPreview call their hook when one is set and otherwise show a Qt dialog. The hooks are
 * function-local statics, and each setter returns the hook it replaces so that a caller can
 * restore it. InstallWidgetPrompts connects the message handler and the file dialog to these Qt
 * versions. The Qt file and print dialogs are subclassed so that a path the write guard refuses
 * keeps them open.
 */
#include "platform/docview/Seams.h"

#include "platform/docview/DocView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStringList>

namespace {

MessageBoxHook& MessageHook()
{
    static MessageBoxHook hook;
    return hook;
}

PrintDialogHook& PrintHook()
{
    static PrintDialogHook hook;
    return hook;
}

PrintPreviewHook& PreviewHook()
{
    static PrintPreviewHook hook;
    return hook;
}

QMessageBox::Icon IconOf(unsigned int type)
{
    // Only the icon bits of type choose the icon; the other bits play no part here.
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int ShowMessageBox(const QString& text, unsigned int type)
{
    QMessageBox box(IconOf(type), QApplication::applicationDisplayName(), text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // Only an OK button is shown, so the result is always IDOK, whatever buttons type names.
    return IDOK;
}

// Qt's file dialog with the program's two rules at the moment it is
// accepted: the default suffix goes only onto a typed name that does not
// exist (Qt would add it to every name without a dot, so that "hmmdefs"
// could never be chosen), and a refused path keeps the dialog open.
class CFileChooser : public QFileDialog {
public:
    CFileChooser(QWidget* parent, const CFileDialogRequest& request)
        : QFileDialog(parent, request.m_title), m_request(request)
    {
    }

    void accept() override
    {
        QStringList files = selectedFiles();
        // Only a single chosen file that is not a folder gets the suffix and the refusal check;
        // anything else goes straight to Qt.
        if (files.size() == 1 && !QFileInfo(files.front()).isDir()) {
            const QString chosen = ApplyDefaultSuffix(files.front(), directory().absolutePath(),
                                                      m_request.m_defaultExt);
            if (chosen != files.front()) {
                // Writing into Qt's name field makes selectedFiles return the new name; selectFile
                // is the fallback when that field is not found.
                if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(chosen);
                else
                    selectFile(chosen);
                files = selectedFiles();
            }
            if (m_request.m_refuse && files.size() == 1) {
                const QString refusal = m_request.m_refuse(files.front());
                if (!refusal.isEmpty()) {
                    AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
                    // Returning without QFileDialog::accept keeps the dialog open for another
                    // name.
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    // This is a reference, so the request must outlive the dialog, as it does in ShowFileDialog.
    const CFileDialogRequest& m_request;
};

// Qt's print dialog, which keeps itself open when the file it would print
// to may not be replaced (a model file, one of the open definition files).
// The check comes before Qt's own question whether to replace the file.
class CPrintChooser : public QPrintDialog {
public:
    CPrintChooser(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
    {
        auto* buttons = findChild<QDialogButtonBox*>();
        // The rewiring needs both the button box and Qt's field-check slot; without them only the
        // accept override below guards the choice.
        const bool qtChecks = metaObject()->indexOfMethod("_q_checkFields()") >= 0;
        if (buttons == nullptr || !qtChecks)
            return;
        // The check must run before _q_checkFields, which asks whether to replace the file, so
        // Qt's connection is replaced by one that runs Refused first.
        disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (Refused())
                return;
            QMetaObject::invokeMethod(this, "_q_checkFields");
        });
    }

    void accept() override
    {
        if (Refused())
            return;
        QPrintDialog::accept();
    }

private:
    // Whether the file chosen to print to is refused (the user is told).
    bool Refused()
    {
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("filename"));
        // A disabled or empty file field means printing on paper, which is never refused.
        if (edit == nullptr || !edit->isEnabled() || edit->text().isEmpty())
            return false;
        const QString refusal = WriteRefusalText(edit->text(), EWriteKind::Picture);
        if (refusal.isEmpty())
            return false;
        AfxMessageBox(refusal + QStringLiteral(".\nChoose another name."), MB_OK | MB_ICONWARNING);
        return true;
    }
};

std::optional<QString> ShowFileDialog(const CFileDialogRequest& request)
{
    CFileChooser dialog(QApplication::activeWindow(), request);
    // Qt's own dialog everywhere: the rules above live in its accept.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // ExistingFile is used only for an open that requires the file; saves, and opens that allow
    // new names, accept any name.
    dialog.setFileMode(request.m_open && request.m_mustExist ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    const QStringList filters = FileDialogFilters(request);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An out-of-range filter index leaves Qt's default filter selected.
        if (request.m_filterIndex >= 0 && request.m_filterIndex < filters.size())
            dialog.selectNameFilter(filters[request.m_filterIndex]);
    }
    if (!request.m_initialName.isEmpty())
        dialog.selectFile(request.m_initialName);
    // Cancelling, or accepting with no selection, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString ApplyDefaultSuffix(const QString& typed, const QString& dir, const QString& defaultExt)
{
    const QString path = QDir(dir).absoluteFilePath(typed);
    // Example with dir "/d" and extension "zvl": "hmmdefs" becomes "/d/hmmdefs" when that file
    // exists and "/d/hmmdefs.zvl" otherwise, while "a.b" stays "/d/a.b". Only the file name is
    // checked for a dot, so a folder with a dot in its name does not count.
    if (defaultExt.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + defaultExt;
}

QStringList FileDialogFilters(const CFileDialogRequest& request)
{
    // Qt reads the patterns from the brackets, blank-separated.
    QStringList filters;
    for (const auto& [description, patterns] : request.m_filters) {
        const qsizetype bracket = description.indexOf(u'(');
        // Example: "Models (*.zvl)" with patterns "*.zvl;*.mmf" becomes "Models (*.zvl *.mmf)"; a
        // description with no bracket, or one that starts with a bracket, is used whole.
        const QString shown = bracket > 0 ? description.left(bracket).trimmed() : description;
        QString qtPatterns = patterns;
        qtPatterns.replace(u';', u' ');
        filters << shown + QStringLiteral(" (") + qtPatterns + u')';
    }
    return filters;
}

int AfxMessageBox(const QString& text, unsigned int type)
{
    if (MessageHook())
        return MessageHook()(text, type);
    return ShowMessageBox(text, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(MessageHook(), std::move(hook));
}

bool AfxPrintDialog(QPrinter* printer, QWidget* parent)
{
    if (PrintHook())
        return PrintHook()(printer);
    CPrintChooser dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogHook SetPrintDialogHook(PrintDialogHook hook)
{
    return std::exchange(PrintHook(), std::move(hook));
}

void AfxPrintPreview(QPrinter* printer, QWidget* parent, const std::function<void(QPrinter*)>& paint)
{
    if (PreviewHook()) {
        PreviewHook()(printer, paint);
        return;
    }
    QPrintPreviewDialog dialog(printer, parent);
    // paint is held by reference and stays valid because exec blocks until the preview closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(target); });
    dialog.exec();
}

PrintPreviewHook SetPrintPreviewHook(PrintPreviewHook hook)
{
    return std::exchange(PreviewHook(), std::move(hook));
}

void InstallWidgetPrompts()
{
    // Messages from the core code are shown with AfxMessageBox's default type.
    SetMessageHandler([](const QString& text) { AfxMessageBox(text); });
    InstallFileDialog(ShowFileDialog);
}
