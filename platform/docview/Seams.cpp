#include "platform/docview/Seams.h"

#include "platform/Prompts.h"

#include <QApplication>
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

FileDialogHook& FileHook()
{
    static FileDialogHook hook;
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
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int ShowMessageBox(const QString& text, unsigned int type)
{
    QMessageBox box(IconOf(type), QApplication::applicationDisplayName(), text);
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
}

// "Name (pattern)" for each pair, as QFileDialog lists them.
QStringList NameFilters(const CFileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [name, pattern] : request.m_filters)
        filters << (name.contains(u'(') ? name : name + QStringLiteral(" (") + pattern + u')');
    return filters;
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
        if (files.size() == 1 && !QFileInfo(files.front()).isDir()) {
            const QString chosen = ApplyDefaultSuffix(files.front(), directory().absolutePath(),
                                                      m_request.m_defaultExt);
            if (chosen != files.front()) {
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
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    const CFileDialogRequest& m_request;
};

std::optional<QString> ShowFileDialog(const CFileDialogRequest& request, QWidget* parent)
{
    CFileChooser dialog(parent, request);
    // Qt's own dialog everywhere: the rules above live in its accept.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.m_open && request.m_mustExist ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(request);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.m_filterIndex >= 0 && request.m_filterIndex < filters.size())
            dialog.selectNameFilter(filters[request.m_filterIndex]);
    }
    if (!request.m_initialName.isEmpty())
        dialog.selectFile(request.m_initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString ApplyDefaultSuffix(const QString& typed, const QString& dir, const QString& defaultExt)
{
    const QString path = QDir(dir).absoluteFilePath(typed);
    if (defaultExt.isEmpty() || QFileInfo::exists(path) || QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + defaultExt;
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

std::optional<QString> AfxFileDialog(const CFileDialogRequest& request, QWidget* parent)
{
    if (FileHook())
        return FileHook()(request);
    return ShowFileDialog(request, parent);
}

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    return std::exchange(FileHook(), std::move(hook));
}

bool AfxPrintDialog(QPrinter* printer, QWidget* parent)
{
    if (PrintHook())
        return PrintHook()(printer);
    QPrintDialog dialog(printer, parent);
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
    SetMessageHandler([](const QString& text) { AfxMessageBox(text); });
    SetFilePromptHandler([](const CFilePrompt& prompt) -> std::optional<QString> {
        CFileDialogRequest request;
        request.m_title = prompt.m_title;
        // Qt reads the patterns from the name's brackets, so each pair is
        // written as "name (patterns)" with the patterns of the pair.
        for (const auto& [name, patterns] : prompt.m_filters) {
            QString shownName = name;
            const qsizetype bracket = shownName.indexOf(QLatin1Char('('));
            if (bracket > 0)
                shownName = shownName.left(bracket).trimmed();
            QString qtPatterns = patterns;
            qtPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            request.m_filters.emplace_back(shownName, qtPatterns);
        }
        request.m_defaultExt = prompt.m_defaultExt;
        request.m_mustExist = (prompt.m_flags & kPromptMustExist) != 0;
        request.m_open = (prompt.m_flags & kPromptOpen) != 0;
        return AfxFileDialog(request);
    });
}
