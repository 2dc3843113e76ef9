#include "views/ZorvelView.h"

#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "views/LookDocument.h"
#include "views/ModelSelectorHost.h"

#include <QAction>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

// Stretch and Condence factors as single-precision floats (0x3F866666 and
// 0x3F733333): 256 stretches to 268, not 268.8 rounded.
constexpr float kStretchFactor = 1.05f;
constexpr float kCondenceFactor = 0.95f;
// The grid size that Default Scale restores.
constexpr int kDefaultGridSize = 256;
// A printed page is drawn at most this many pixels wide and high; larger
// pages (huge grid sizes) are cut at that size.
constexpr int kMaxPrintExtent = 16384;
// Vertical line step of the page (arrow keys, wheel), pixels; across, a line
// is one strip.
constexpr int kLineHeight = 20;
// Width of every colour channel of a COLORREF.
constexpr COLORREF kColorBits = 0x00ffffff;

}  // namespace

CZorvelView::CZorvelView(QWidget* parent) : CScrollViewEnh(parent) {}

CZorvelView::~CZorvelView() = default;

CLookDocument* CZorvelView::GetLookDocument() const
{
    return dynamic_cast<CLookDocument*>(GetDocument());
}

CHMMLook* CZorvelView::GetLook() const
{
    CLookDocument* doc = GetLookDocument();
    return doc ? doc->GetLook() : nullptr;
}

void CZorvelView::OnInitialUpdate()
{
    CScrollViewEnh::OnInitialUpdate();
    UpdateScrollSizes();
}

CSize CZorvelView::PageExtent() const
{
    const CHMMLook* look = GetLook();
    if (look == nullptr)
        return CSize{};
    // The page is measured with the font that the surface's context draws
    // it in.
    if (g_pSharedSurface != nullptr && g_pSharedSurface->GetMemDC() != nullptr)
        return ModelPageExtent(*look, *this, g_pSharedSurface->GetMemDC());
    CDIBSurface measure;
    if (!measure.Create(1, 1, nullptr, 32))
        return CSize{};
    return ModelPageExtent(*look, *this, measure.GetMemDC());
}

void CZorvelView::UpdateScrollSizes()
{
    const QSize client = viewport()->size();
    SetScrollSizes(MM_TEXT, PageExtent(), CSize{client.width(), client.height()},
                   CSize{std::max(1, m_dimWidth), kLineHeight});
}

void CZorvelView::SelectModel(int model)
{
    m_selModel = model;
    UpdateScrollSizes();
    Invalidate();
    MarkRedraw();
}

void CZorvelView::OnSize()
{
    CScrollViewEnh::OnSize();
    UpdateScrollSizes();
}

void CZorvelView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    if (CModelSelectorHost* host = GetModelSelectorHost())
        host->RefillModelSelector(activate ? this : nullptr);
    CScrollViewEnh::OnActivateView(activate, activated, deactivated);
}

void CZorvelView::OnUpdate(CView* sender, long hint, void* hintObject)
{
    MarkRedraw();
    UpdateScrollSizes();
    CScrollViewEnh::OnUpdate(sender, hint, hintObject);
}

void CZorvelView::OnDraw(CDC* dc)
{
    CHMMLook* look = GetLook();
    if (!look) {
        dc->FillSolidRect(m_updateRect, m_backColor);
        return;
    }
    const QSize client = viewport()->size();
    const CPagePlacement placement{GetScrollPosition(), CRect{0, 0, client.width(), client.height()}};
    DrawPage(*look, *this, m_painter, g_pSharedSurface, dc, m_updateRect, placement);
}

// ---- printing -------------------------------------------------------------------

bool CZorvelView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CZorvelView::OnBeginPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

void CZorvelView::OnEndPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

void CZorvelView::OnPrint(CDC* dc, CPrintInfo* info)
{
    CHMMLook* look = GetLook();
    QPainter* target = dc ? dc->GetPainter() : nullptr;
    if (!look || !target)
        return;

    // Measure with a context like the surface's, so that the page's text
    // takes the same room as on the screen.
    CDIBSurface page;
    if (!page.Create(1, 1, nullptr, 32))
        return;
    CSize extent = ModelPageExtent(*look, *this, page.GetMemDC());
    extent.cx = std::clamp(extent.cx, 1, kMaxPrintExtent);
    extent.cy = std::clamp(extent.cy, 1, kMaxPrintExtent);
    if (!page.Create(extent.cx, extent.cy, nullptr, 32))
        return;
    CDC* pageDC = page.GetMemDC();
    DrawPage(*look, *this, m_painter, &page, pageDC, CRect{0, 0, extent.cx, extent.cy});
    pageDC->Flush();

    const CRect& area = info->m_rectDraw;
    const double scale = std::min(double(area.Width()) / extent.cx, double(area.Height()) / extent.cy);
    if (scale <= 0)
        return;
    target->save();
    target->translate(area.left, area.top);
    target->scale(scale, scale);
    page.BlitTo(target, 0, 0, extent.cx, extent.cy, 0, 0);
    target->restore();
}

// ---- commands -------------------------------------------------------------------

void CZorvelView::ScaleGrid(float factor)
{
    CHMMLook* look = GetLook();
    if (!look)
        return;
    int n = 0;
    // Grids refused for being too large are empty: the size asked for is
    // then the one to scale, so that Condence can bring them back.
    if (look->GetStateGrid(0, &n) == nullptr && look->m_curModel >= 0
        && look->m_curModel < look->m_modelSet.m_models.GetSize()
        && !look->GridRefusal(look->m_curModel).empty())
        n = look->m_gridSize;
    if (factor == 0) {
        n = kDefaultGridSize;
    } else {
        const double product = std::min(static_cast<double>(factor) * n, double(INT_MAX));
        const int old = n;
        n = static_cast<int>(product);
        // Stretch always grows: below 21 points the truncated product would
        // give the same size back.
        if (factor > 1 && old > 0 && n <= old && old < INT_MAX)
            n = old + 1;
        if (n <= 0)
            return;
    }
    look->m_gridSize = n;
    look->ComputeGrid();
    RedrawDocument();
}

void CZorvelView::OnViewStretch()
{
    ScaleGrid(kStretchFactor);
}

void CZorvelView::OnViewCondence()
{
    ScaleGrid(kCondenceFactor);
}

void CZorvelView::OnViewDefaultScale()
{
    ScaleGrid(0);
}

void CZorvelView::OnEditInvertColors()
{
    m_inverted = !m_inverted;
    m_textColor ^= kColorBits;
    m_backColor ^= kColorBits;
    RedrawDocument();
}

void CZorvelView::OnViewShowMeans()
{
    m_showMeans = !m_showMeans;
    RedrawDocument();
}

void CZorvelView::OnUpdateViewShowMeans(QAction* action) const
{
    action->setEnabled(true);
    action->setCheckable(true);
    action->setChecked(m_showMeans);
}

void CZorvelView::RedrawDocument()
{
    MarkRedraw();
    Invalidate();
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr);
}
