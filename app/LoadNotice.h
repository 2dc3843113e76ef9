// The one place where problems with opened files are shown: a window beside
// the main window, never modal, that lists each file that could not be opened
// or read completely with the line and the reason. New problems are added to
// the list; closing the window dismisses them.
#pragma once

#include <QDialog>

struct CLoadProblem;
class QLabel;
class QTreeWidget;

class CLoadNotice : public QDialog {
public:
    explicit CLoadNotice(QWidget* parent);

    // Adds problem to the list (the window is not shown by this).
    void Add(const CLoadProblem& problem);
    // Shows the window when it lists anything, without taking the focus
    // from the main window.
    void ShowIfAny();
    // The problems listed, one line each: "path", "line" ("" for none), "reason".
    QList<QStringList> Entries() const;

protected:
    void done(int result) override;

private:
    QLabel* m_heading;
    QTreeWidget* m_list;
};
