/*
 * Provides the shared fixture of the shell tests: definition text built from model names, files in
 * a temporary folder, and the file dialog and message box seams redirected while a fixture lives.
 * The constructor points native user settings into that folder and installs hooks that record each
 * dialog request and message. The destructor puts back the hooks it replaced, so nested fixtures
 * restore correctly only when destroyed in reverse order. File dialogs take answers from the front
 * of m_fileAnswers, and an empty queue means Cancel. Message boxes always answer IDOK.
 */
#include "ShellFixture.h"

#include "app/MainFrm.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

// Whether a main window of the program is on the screen.
bool MainWindowVisible()
{
    // Only a visible CMainFrame counts; hidden or other top-level windows do not.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return dynamic_cast<const CMainFrame*>(window) != nullptr && window->isVisible();
    });
}

}  // namespace

QString DefinitionText(const QStringList& names)
{
    QString text = QStringLiteral("~o\n<VECSIZE> 3<NULLD><MFCC><DIAGC>\n");
    int i = 0;
    for (const QString& name : names) {
        // Each model's first mean is 0.5 times its position: 0, 0.5, 1 and so on. The first
        // model's mean line therefore reads " 0 1.0 -1.0".
        const double mean = 0.5 * i++;
        text += QStringLiteral(
                    "~h \"%1\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 3\n %2 1.0 -1.0\n"
                    "<VARIANCE> 3\n 1.0 2.0 0.5\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n")
                    .arg(name)
                    .arg(mean);
    }
    return text;
}

CShellFixture::CShellFixture()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    m_oldFileHook = SetFileDialogHook([this](const CFileDialogRequest& request) -> std::optional<QString> {
        m_fileRequests.push_back(request);
        // Recorded before any answer is taken, so a test can tell whether a dialog came before the
        // main window showed.
        m_mainVisibleAtDialog.push_back(MainWindowVisible());
        if (m_fileAnswers.empty())
            return std::nullopt;
        const Answer answer = m_fileAnswers.front();
        m_fileAnswers.pop_front();
        if (!answer.ok)
            return std::nullopt;
        return answer.path;
    });
    m_oldMessageHook = SetMessageBoxHook([this](const QString& text, unsigned int) {
        m_messages.append(text);
        return IDOK;
    });
}

CShellFixture::~CShellFixture()
{
    SetFileDialogHook(m_oldFileHook);
    SetMessageBoxHook(m_oldMessageHook);
}

QString CShellFixture::WriteFile(const QString& name, const QString& text)
{
    const QString path = PathOf(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

QStringList CShellFixture::LoadArguments(const QString& text)
{
    return {QStringLiteral("--load"), WriteFile(QStringLiteral("hmmdefs"), text)};
}

QString CShellFixture::PathOf(const QString& name) const
{
    return m_dir.filePath(name);
}
