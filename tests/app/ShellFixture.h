// Shared set-up of the shell tests: definition files written on the fly,
// settings in a temporary folder, and the file dialog and message box
// answered through their seams while recording what they were asked.
#pragma once

#include "platform/docview/Seams.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <optional>
#include <vector>

// A definition file with one single-state model per name, in this order,
// over a vector of 3 dimensions.
QString DefinitionText(const QStringList& names);

class CShellFixture {
public:
    CShellFixture();
    ~CShellFixture();

    // Writes text to name in the temporary folder; returns the path.
    QString WriteFile(const QString& name, const QString& text);
    // The command line `--load hmmdefs` for a definition file of text
    // written as hmmdefs in the temporary folder.
    QStringList LoadArguments(const QString& text);
    // Path of name in the temporary folder (not created).
    QString PathOf(const QString& name) const;

    // Answers of the next file dialogs, in order; none left means Cancel.
    struct Answer {
        bool ok;
        QString path;
    };
    std::deque<Answer> m_fileAnswers;
    // Queues a confirmed dialog with path.
    void Choose(const QString& path) { m_fileAnswers.push_back({true, path}); }
    // Queues a cancelled dialog.
    void Cancel() { m_fileAnswers.push_back({false, QString()}); }
    // What the file dialogs and message boxes were asked.
    std::vector<CFileDialogRequest> m_fileRequests;
    QStringList m_messages;
    // Whether the main window was visible when each file dialog came.
    std::vector<bool> m_mainVisibleAtDialog;

private:
    QTemporaryDir m_dir;
    FileDialogHook m_oldFileHook;
    MessageBoxHook m_oldMessageHook;
};
