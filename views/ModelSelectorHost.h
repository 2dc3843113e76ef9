// The window that carries the model selector, as the model views see it:
// a view reports its activation to the host, which then lists the view's
// models. The main window implements this and gives itself to the views
// made for its document windows.
#pragma once

class CZorvelView;

class CModelSelectorHost {
public:
    virtual ~CModelSelectorHost() = default;

    // Lists the models of view's document with view's m_selModel selected and
    // makes view show it; nullptr (or a view without a look document) empties
    // the selector.
    virtual void RefillModelSelector(CZorvelView* view) = 0;
};
