/*
 * Rebuilds the numbered entries listing the MDI area's windows, in opening order, each time the
 * Window menu opens. AttachWindowList hooks FillWindowList to the menu's aboutToShow. The entries
 * carry a property, so each rebuild removes only them and leaves the menu's own commands.
 */
#include "app/WindowMenu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace {

const char* const kListEntry = "windowListEntry";

}  // namespace

void AttachWindowList(QMenu* menu, QMdiArea* area)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, area] { FillWindowList(menu, area); });
}

void FillWindowList(QMenu* menu, QMdiArea* area)
{
    for (QAction* action : menu->actions())
        if (action->property(kListEntry).toBool()) {
            menu->removeAction(action);
            // Deletion is deferred until control returns to the event loop.
            action->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    const auto mark = [](QAction* action) {
        action->setProperty(kListEntry, true);
        return action;
    };
    mark(menu->addSeparator());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        QString title = window->windowTitle();
        // A doubled ampersand shows as one instead of marking the next letter as the shortcut.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Only entries 1 to 9 get a shortcut digit; the tenth and later are plain numbers.
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* action = mark(menu->addAction(text));
        action->setCheckable(true);
        action->setChecked(window == area->activeSubWindow());
        action->setStatusTip(window->windowFilePath().isEmpty() ? window->windowTitle()
                                                                 : window->windowFilePath());
        // The QPointer becomes null if the window is deleted while the entry remains, so choosing
        // the entry then does nothing.
        QPointer<QMdiSubWindow> target(window);
        QObject::connect(action, &QAction::triggered, area, [area, target] {
            if (target != nullptr)
                area->setActiveSubWindow(target);
        });
    }
}
