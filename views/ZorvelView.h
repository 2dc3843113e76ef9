// The model view: one model of its document's look as a page of state images,
// with the display commands of the Edit and View menus, the link to the main
// window's model selector and printing.
//
// Each view has its own model choice, colours and Show Means switch (its page
// settings); the grid size belongs to the document's look and is shared by
// all views of the document.
#pragma once

#include "render/DifferencePage.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"
#include "views/ModelSelectorHost.h"
#include "views/ScrollViewEnh.h"

#include <vector>

class CHMMLook;
class CLookDocument;
class QAction;
class QEvent;
class QMouseEvent;

class CZorvelView : public CScrollViewEnh, public CPageSettings {
public:
    // White text on black, model 0, means and annotations shown, strips 30
    // pixels wide, 3 groups; the readout follows the mouse. The view reports
    // its activation to host (not owned, outlives the view; nullptr: none).
    explicit CZorvelView(CModelSelectorHost* host = nullptr, QWidget* parent = nullptr);
    ~CZorvelView() override;

    // The document as a look document, or nullptr (none, or of another kind).
    CLookDocument* GetLookDocument() const;
    // The document's look, or nullptr without a look document.
    CHMMLook* GetLook() const;

    // The base's initial update, then the page's scroll sizes.
    void OnInitialUpdate() override;
    // Tells the view's model selector host (this view when activated, none
    // when deactivated), then the base's activation.
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    // Marks a redraw, renews the scroll sizes, then invalidates: a
    // document-wide change (such as a new grid size) is never shown from an
    // old picture.
    void OnUpdate(CView* sender, long hint, void* hintObject) override;
    // Fills m_updateRect with the background colour and draws the part of
    // the page at the scroll position into the shared surface, preparing
    // only the images that show in the client area. Without a look only the
    // background.
    void OnDraw(CDC* dc) override;

    // Size in pixels of the page of this view's model at the look's grid
    // size (ModelPageExtent, measured as the shared surface measures); 0 x 0
    // without a look.
    CSize PageExtent() const;
    // Declares the page extent as the scroll total, with a page step of the
    // client area and line steps of one strip across and 20 pixels down. The
    // scroll position stays where it was, clamped to the new limits.
    void UpdateScrollSizes();
    // Shows model (the selector's choice): renews the scroll sizes, marks a
    // redraw and invalidates.
    void SelectModel(int model);
    // The page point drawn at the client area's top-left corner: the scroll
    // position, except that on a page longer than the bars count (32767
    // pixels) the bars' range is spread over the whole page, so that the
    // bars' ends show the page's ends.
    CPoint PagePosition() const;

    // The print dialog (nothing else is prepared: one page).
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // Prints the whole page, fitted to the page's area keeping its
    // proportions, in the inverted colours (dark on white paper): the images
    // as one lossless raster of the page's pixels, the text and labels as
    // text, at least 8 points where the title's band allows. The shared
    // surface and its owner are left alone.
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // Multiplies the look's grid size by factor (0: back to 256), truncated;
    // a factor above 1 grows the size by at least one point, up to
    // StretchLimit. With no state 0 in the current grids the size counts as
    // 0, unless the grids were refused (then the size asked for counts). A
    // step against the direction of the step before it returns to the size
    // that step started from, so that Stretch then Condense (or the other
    // way round) comes back to the same page. A result of 0 or less, or the
    // same size, changes nothing. Else recomputes the grids and redraws
    // every view of the document.
    void ScaleGrid(float factor);
    // The finest grid size the grids of the look's current model can take
    // (kMaxGridSize, or less for a model that large); 0 without a model.
    int StretchLimit() const;
    // Whether Stretch would grow the grid (below StretchLimit), and whether
    // Condense would shrink it (above 1 point).
    bool CanStretch() const;
    bool CanCondense() const;

    // Sets the look's grid size to gridSize (nothing for one below 1),
    // recomputes the grids and redraws every view of the document; tells
    // no one (a size taken from a linked view).
    void SetGridSize(int gridSize);
    // Takes the display options of settings (colours, inversion, means,
    // annotations) and redraws; tells no one.
    void TakeDisplayOptions(const CPageSettings& settings);
    // A line written over the bottom left of the client area (for example
    // that a linked model is missing here); empty for none.
    void SetNote(const QString& note);
    const QString& GetNote() const { return m_note; }

    // View > Difference: toggles drawing each image as this document's
    // density less the linked document's (B minus A).
    void OnViewDifference();
    // The Difference item: enabled while the view's document has a linked
    // document, checked while it is on and can be drawn.
    void OnUpdateViewDifference(QAction* action) const;
    // Whether the host names a linked document to compare with.
    bool DifferenceAvailable() const;
    // The difference page of this view's model as the page is drawn now;
    // false (page untouched) when Difference is off, there is no linked
    // document or the page shows its ordinary images (see DifferenceNote).
    bool MakeDifferencePage(CDifferencePage* page) const;
    // Why Difference is on but the page is the ordinary one: "No model
    // "aa" in hmm3/hmmdefs", or the state counts differ; empty otherwise.
    QString DifferenceNote() const;
    bool m_difference = false;

    // Edit > Invert colors: flips text, background and image colours.
    void OnEditInvertColors();
    // View > Stretch: grid size times 1.05 (single precision), truncated;
    // at least one point more, never beyond StretchLimit.
    void OnViewStretch();
    // View > Condense: grid size times 0.95 (single precision); never below 1.
    void OnViewCondense();
    // View > Default Scale: grid size 256.
    void OnViewDefaultScale();
    // View > Show Means: toggles the mean ticks.
    void OnViewShowMeans();
    // The Show Means item: always enabled, checked while the means are shown.
    void OnUpdateViewShowMeans(QAction* action) const;
    // View > Range per Dimension: toggles every strip between its own
    // dimension's range and its group's unified one.
    void OnViewRangePerDimension();
    // The Range per Dimension item: always enabled, checked while it is on.
    void OnUpdateViewRangePerDimension(QAction* action) const;

    // What the page shows at point of the client area: the state number as
    // in the file, the dimension, the grid point's value, the density there
    // and the strongest component's share; over a mean tick also that
    // component's number, weight, mean and variance. Over a weight bar its
    // component (numbered as in the file) and weight, over a cell of the
    // transition grid its probability ("Transition a(2,3) = 0.3914", states
    // numbered as in the file, the entry state 1), over a state's duration
    // the duration and the self-loop. Empty elsewhere.
    QString ReadoutAt(CPoint point);
    // The readout under the mouse now, as the status bar shows it.
    const QString& GetReadout() const { return m_readout; }
    // The page point at the client area's top-left corner: the scroll
    // position the page is drawn at.
    CPoint PageScrollOffset() const { return PagePosition(); }

    CHmmProbPainter m_painter;

protected:
    // The readout follows the mouse; leaving the view ends it.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The base's, then the scroll sizes for the new client area.
    void OnSize() override;
    // The base's, then tells the host that the page scrolled.
    void scrollContentsBy(int dx, int dy) override;

private:
    // Marks a redraw, invalidates and tells every view of the document.
    void RedrawDocument();
    // Makes this view's model the look's current one and readies its grids
    // (CGridWorker::Prepare): false while they are being computed.
    bool PrepareGrids(CHMMLook& look);
    // The readout over the annotations at point, on a page of gridSize points.
    QString AnnotationReadout(CHMMLook& look, int gridSize, CPoint point);
    // Shows text in the main window's status bar (empty: its idle text).
    void ShowReadout(const QString& text);
    // The grid size that Stretch and Condense scale (see ScaleGrid).
    int ScaledGridSize(CHMMLook& look) const;

    // A Stretch or Condense step: its factor, and the grid size before and after.
    struct CScaleStep {
        float factor;
        int from;
        int to;
    };
    // The steps that the opposite command takes back, last on top.
    std::vector<CScaleStep> m_scaleSteps;
    // Tells the host what the user changed.
    void TellHost(EPageChange change);
    // Writes the note over the client area's bottom left.
    void DrawNote(CDC* dc);

    // The readout of a difference image: B, A and B - A at the point.
    QString DifferenceReadout(const CDifferencePage& page, int state, int dim, int gridRow) const;

    CModelSelectorHost* m_selectorHost;
    // A's model on this page's ranges, with its grids, for Difference.
    mutable CHMMLook m_lookA;
    QString m_readout;
    QString m_note;
};
