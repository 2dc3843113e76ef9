// Window > Changes: a dock listing the states of the active document ranked
// by how much they changed from another open document (an earlier training
// pass, say), as zorvel-cli diff ranks them. Choosing a row shows that model
// in the active window.
#pragma once

#include <QDockWidget>

class CMainFrame;
class CZorvelView;
class QTreeWidget;
class QTreeWidgetItem;

class CChangesDock : public QDockWidget {
public:
    // The dock of frame, on its right side, hidden until shown.
    explicit CChangesDock(CMainFrame* frame);

    // Lists the states of b's document ranked by their change from a's
    // document (a and b views of two documents); nullptr for either lists
    // nothing and says why. Lists anew only when the pair or their sets
    // changed.
    void Compare(CZorvelView* a, CZorvelView* b);
    // The list, for its rows: column 0 holds the model index in B as data.
    QTreeWidget* List() const { return m_list; }

private:
    void OnRowChosen(QTreeWidgetItem* item);

    CMainFrame* m_frame;
    QTreeWidget* m_list;
    const void* m_shown[4] = {nullptr, nullptr, nullptr, nullptr};  // the pair and their sets' models
};
