// The viewer as the desktop journeys start it: `zorvel --load FILE` on the
// real display, its main window focused through the X server and its page
// holding the keyboard focus.
#pragma once

#include "tests/desktop/XInput.h"

#include "app/MainFrm.h"
#include "app/ZorvelApp.h"
#include "app/ZorvelDoc.h"
#include "views/ZorvelView.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

namespace desktop {

// The bundled example set.
inline QString ExampleFile()
{
    return QStringLiteral(ZORVEL_SOURCE_DIR "/examples/hmmdefs");
}

// Starts app on file; the page's view once its window is shown and focused
// and the page has the focus, else nullptr.
inline CZorvelView* OpenOnDisplay(CZorvelApp& app, const QString& file)
{
    if (!app.InitInstance({QStringLiteral("--load"), file}))
        return nullptr;
    CMainFrame* frame = app.GetMainFrame();
    if (!QTest::qWaitForWindowExposed(frame) || !xinput::Focus(frame))
        return nullptr;
    auto* view = dynamic_cast<CZorvelView*>(frame->GetActiveView());
    if (view == nullptr)
        return nullptr;
    view->setFocus();
    return xinput::WaitFor([view] { return view->hasFocus(); }) ? view : nullptr;
}

// Runs action on the modal window of type T as soon as it is up, from the
// event loop (without blocking it), trying for about 15 seconds.
template <class T>
void WhenModal(std::function<void(T*)> action, int triesLeft = 300)
{
    xinput::Later(50, [action = std::move(action), triesLeft]() mutable {
        auto* found = qobject_cast<T*>(QApplication::activeModalWidget());
        if (found != nullptr && found->isVisible())
            action(found);
        else if (triesLeft > 0)
            WhenModal<T>(std::move(action), triesLeft - 1);
    });
}

// Types text into a file dialog's name field in place of what it holds.
inline bool TypeFileName(QFileDialog* dialog, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr || !xinput::Focus(dialog))
        return false;
    edit->setFocus();
    return xinput::Key(QStringLiteral("ctrl+a")) && xinput::Type(text);
}

// The document of frame's active window, or nullptr.
inline const CZorvelDoc* ActiveDoc(const CMainFrame* frame)
{
    return dynamic_cast<const CZorvelDoc*>(frame->GetActiveDocument());
}

// Starts app without a file and answers the Open dialog it shows on its
// own: file typed into Qt's dialog, then Return. The document that opened,
// once its window is active; nullptr when none did.
inline const CZorvelDoc* OpenThroughDialog(CZorvelApp& app, const QString& file)
{
    // The answer may come after a failed start has returned: shared, not on the stack.
    auto typed = std::make_shared<bool>(false);
    WhenModal<QFileDialog>([typed, file](QFileDialog* dialog) {
        *typed = TypeFileName(dialog, file) && xinput::Key(QStringLiteral("Return"));
    });
    if (!app.InitInstance({}))
        return nullptr;
    const CMainFrame* frame = app.GetMainFrame();
    if (!xinput::WaitFor([frame] { return ActiveDoc(frame) != nullptr; }) || !*typed)
        return nullptr;
    return ActiveDoc(frame);
}

}  // namespace desktop
