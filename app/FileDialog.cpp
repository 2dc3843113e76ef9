/*
 * Turns the framework-style open-file description into the platform's file-dialog request and runs
 * it over the application's active window.
 */
#include "app/FileDialog.h"

#include "platform/docview/Seams.h"

#include <QApplication>

std::vector<std::pair<QString, QString>> SplitFilter(const QString& filter)
{
    // Splitting "A\0*.a\0" gives "A", "*.a" and an empty last part; that part is dropped, which
    // leaves one pair.
    QStringList parts = filter.split(QChar(0));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    std::vector<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::optional<QString> RunFileDialog(bool openDialog, const COpenFileName& ofn,
                                     const QString& initialName)
{
    CFileDialogRequest request;
    request.m_title = ofn.title;
    request.m_filters = SplitFilter(ofn.filter);
    // nFilterIndex counts from 1, so 0 or less selects the first pair.
    request.m_filterIndex = ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1 : 0;
    request.m_defaultExt = ofn.defExt;
    request.m_mustExist = (ofn.flags & OFN_FILEMUSTEXIST) != 0;
    request.m_initialName = initialName;
    request.m_open = openDialog;
    request.m_refuse = ofn.refuse;
    return AfxFileDialog(request, QApplication::activeWindow());
}
