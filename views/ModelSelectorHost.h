// The window that carries the model selector, as the model views see it:
// a view reports its activation to the host, which then lists the view's
// models. The main window implements this and gives itself to the views
// made for its document windows.
#pragma once

#include <string>

class CHMMModelSet;
class CZorvelView;

// The set a view's page is compared with in View > Difference (A; the
// view's own is B) and the names the key gives both files.
struct CDifferenceBase {
    const CHMMModelSet* m_set = nullptr;  // nullptr: no linked document
    std::string m_nameA;
    std::string m_nameB;
};

// What the user changed on a view's page besides its model.
enum class EPageChange {
    Grid,     // the grid size of the view's document
    Scroll,   // the scroll position
    Display,  // the display options (colours, means, annotations)
};

class CModelSelectorHost {
public:
    virtual ~CModelSelectorHost() = default;

    // The user changed what view's page shows (the grid size, the scroll
    // position or a display option); the host may pass it on to other
    // views. The default does nothing.
    virtual void OnPageChanged(CZorvelView* /*view*/, EPageChange /*change*/) {}

    // The linked document that view's page is compared with in View >
    // Difference; none (the default) when there is no linked document.
    virtual CDifferenceBase DifferenceBase(const CZorvelView* /*view*/) const { return {}; }

    // Lists the models of view's document with view's m_selModel selected and
    // makes view show it; nullptr (or a view without a look document) empties
    // the selector.
    virtual void RefillModelSelector(CZorvelView* view) = 0;
};
