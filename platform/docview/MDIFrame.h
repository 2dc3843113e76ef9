// The main window as its document windows see it: the MDI area they live in,
// and what a template and a child frame tell it when windows come and go.
#pragma once

class CChildFrame;
class CView;
class QMdiArea;

class CMDIFrame {
public:
    virtual ~CMDIFrame() = default;

    // The area that holds the document windows.
    virtual QMdiArea* MdiArea() const = 0;
    // Adds a document window to the MDI area, shows and activates it.
    virtual void AddChildFrame(CChildFrame* frame) = 0;
    // A document window's title changed: the main window's title follows.
    virtual void OnUpdateFrameTitle() = 0;
    // A view is about to be destroyed: the main window forgets it.
    virtual void OnViewDestroyed(CView* view) = 0;
};
