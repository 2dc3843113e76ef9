#include "views/ZorvelView.h"

#include "analysis/Difference.h"
#include "analysis/HMMLook.h"
#include "analysis/ModelNames.h"
#include "analysis/Readout.h"
#include "analysis/Transitions.h"
#include "render/DIB.h"
#include "render/PageLayout.h"
#include "views/LookDocument.h"
#include "views/ModelSelectorHost.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Stretch and Condense factors as single-precision floats (0x3F866666 and
// 0x3F733333): 256 stretches to 268, not 268.8 rounded.
constexpr float kStretchFactor = 1.05f;
constexpr float kCondenseFactor = 0.95f;
// The grid size that Default Scale restores.
constexpr int kDefaultGridSize = 256;
// A printed page is drawn at most this many pixels wide and high; larger
// pages (huge grid sizes) are cut at that size.
constexpr int kMaxPrintExtent = 16384;
// Vertical line step of the page (arrow keys, wheel), pixels; across, a line
// is one strip.
constexpr int kLineHeight = 20;
// Smallest text size of a printed page, points, as far as the page's
// layout allows (PrintFont).
constexpr double kPrintTextPoints = 8.0;
// Width of every colour channel of a COLORREF.
constexpr COLORREF kColorBits = 0x00ffffff;

}  // namespace

CZorvelView::CZorvelView(CModelSelectorHost* host, QWidget* parent)
    : CScrollViewEnh(parent), m_selectorHost(host)
{
    m_annotations = true;
    viewport()->setMouseTracking(true);
}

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
    CDifferencePage difference;
    const CDifferencePage* shown = MakeDifferencePage(&difference) ? &difference : nullptr;
    if (g_pSharedSurface != nullptr && g_pSharedSurface->GetMemDC() != nullptr)
        return ModelPageExtent(*look, *this, g_pSharedSurface->GetMemDC(), shown);
    CDIBSurface measure;
    if (!measure.Create(1, 1, nullptr, 32))
        return CSize{};
    return ModelPageExtent(*look, *this, measure.GetMemDC(), shown);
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

CPoint CZorvelView::PagePosition() const
{
    const CPoint bars = GetDeviceScrollPosition();
    const QSize client = viewport()->size();
    const auto spread = [](int position, int total, int counted, int shown) {
        if (total == counted || counted <= shown)
            return position;
        return static_cast<int>(static_cast<long long>(position) * (total - shown) / (counted - shown));
    };
    return CPoint{spread(bars.x, m_totalLog.cx, m_totalDev.cx, client.width()),
                  spread(bars.y, m_totalLog.cy, m_totalDev.cy, client.height())};
}

void CZorvelView::OnSize()
{
    CScrollViewEnh::OnSize();
    UpdateScrollSizes();
}

void CZorvelView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    if (m_selectorHost != nullptr)
        m_selectorHost->RefillModelSelector(activate ? this : nullptr);
    CScrollViewEnh::OnActivateView(activate, activated, deactivated);
}

void CZorvelView::OnUpdate(CView* sender, long hint, void* hintObject)
{
    MarkRedraw();
    UpdateScrollSizes();
    CScrollViewEnh::OnUpdate(sender, hint, hintObject);
}

bool CZorvelView::PrepareGrids(CHMMLook& look)
{
    // The model this view's page shows, as DrawModelPage picks it.
    if (m_selModel >= 0 && m_selModel < look.m_modelSet.m_models.GetSize())
        look.m_curModel = m_selModel;
    // The ranges this view's page is drawn on.
    look.SetRangePerDimension(m_rangePerDimension);
    CLookDocument* doc = GetLookDocument();
    if (doc == nullptr) {
        look.ComputeGrid();
        return true;
    }
    return doc->GetGridWorker().Prepare(look, this);
}

void CZorvelView::OnDraw(CDC* dc)
{
    CHMMLook* look = GetLook();
    if (!look) {
        dc->FillSolidRect(m_updateRect, m_backColor);
        return;
    }
    const QSize client = viewport()->size();
    const CPagePlacement placement{PagePosition(), CRect{0, 0, client.width(), client.height()}};
    if (!PrepareGrids(*look)) {
        // Long grids are on their way: the title and a note until they come.
        DrawPendingPage(*look, *this, dc, m_updateRect, placement, "   Computing the grids ...");
        return;
    }
    CDifferencePage difference;
    const CDifferencePage* shown = MakeDifferencePage(&difference) ? &difference : nullptr;
    DrawPage(*look, *this, m_painter, g_pSharedSurface, dc, m_updateRect, placement, shown);
    DrawNote(dc);
}

void CZorvelView::DrawNote(CDC* dc)
{
    const QString note = m_note.isEmpty() ? DifferenceNote() : m_note;
    if (note.isEmpty())
        return;
    const std::string text = note.toStdString();
    const CSize extent = dc->GetTextExtent(text);
    const int bottom = viewport()->height();
    const CRect box{0, bottom - extent.cy - 6, extent.cx + 8, bottom};
    dc->FillSolidRect(box, m_textColor);
    const COLORREF oldColor = dc->SetTextColor(m_backColor);
    dc->TextOut(4, box.top + 3, text);
    dc->SetTextColor(oldColor);
}

void CZorvelView::SetNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    MarkRedraw();
    Invalidate();
}

void CZorvelView::scrollContentsBy(int dx, int dy)
{
    CScrollViewEnh::scrollContentsBy(dx, dy);
    TellHost(EPageChange::Scroll);
}

void CZorvelView::TellHost(EPageChange change)
{
    if (m_selectorHost != nullptr)
        m_selectorHost->OnPageChanged(this, change);
}

// ---- printing -------------------------------------------------------------------

bool CZorvelView::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CZorvelView::OnBeginPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

void CZorvelView::OnEndPrinting(CDC* /*dc*/, CPrintInfo* /*info*/) {}

namespace {

// The page font at pixel size px (the screen's font otherwise).
QFont PageFont(int px)
{
    QFont font = CDC::DefaultFont();
    font.setPixelSize(px);
    return font;
}

// The printed page's settings: the view's, in the inverted colours (dark
// densities and black text on white paper) whatever the screen shows, drawn
// for a printer, with a title band as much taller than the screen's as
// font is.
CPageSettings PrintSettings(const CPageSettings& view, const QFont& font)
{
    CPageSettings settings = view;
    settings.m_inverted = true;
    settings.m_textColor = RGB(0, 0, 0);
    settings.m_backColor = RGB(255, 255, 255);
    settings.m_printing = true;
    const int screenLine = QFontMetrics(CDC::DefaultFont()).height();
    settings.m_titleHeight =
        std::max(kPageTitleHeight, kPageTitleHeight + QFontMetrics(font).height() - screenLine);
    return settings;
}

// The page's extent with font, measured as a surface measures it.
CSize PrintExtent(const CHMMLook& look, const CPageSettings& settings, const QFont& font,
                  const CDifferencePage* difference)
{
    CDIBSurface probe;
    if (!probe.Create(1, 1, nullptr, 32))
        return CSize{};
    CDC* dc = probe.GetMemDC();
    dc->SelectFont(font);
    return ModelPageExtent(look, settings, dc, difference);
}

// Scale that fits extent into area, keeping its proportions; 0 for none.
double FitScale(const CRect& area, CSize extent)
{
    if (extent.cx < 1 || extent.cy < 1)
        return 0;
    return std::min(double(area.Width()) / extent.cx, double(area.Height()) / extent.cy);
}

// The page font for a page fitted into area on a device of dpi dots per
// inch: the screen's 11 pixels, larger where the page is made so small that
// its text would print below kPrintTextPoints. The range labels stand four
// to an image's height, so the font grows to a quarter of the grid at most:
// a very wide page keeps its layout and prints smaller text.
QFont PrintFont(const CHMMLook& look, const CPageSettings& view, const CRect& area, double dpi,
                const CDifferencePage* difference)
{
    const int screenPx = CDC::DefaultFont().pixelSize();
    const int largest = std::max(screenPx, std::clamp(look.m_gridSize, 1, kMaxGridSize) / 4);
    int px = screenPx;
    for (int round = 0; round < 4; ++round) {
        const QFont font = PageFont(px);
        const double scale = FitScale(area, PrintExtent(look, PrintSettings(view, font), font, difference));
        if (scale <= 0)
            break;
        const double wanted = std::ceil(kPrintTextPoints / 72.0 * dpi / scale);
        const int next = static_cast<int>(std::min<double>(wanted, largest));
        if (next <= px)
            break;
        px = next;
    }
    return PageFont(px);
}

}  // namespace

void CZorvelView::OnPrint(CDC* dc, CPrintInfo* info)
{
    CHMMLook* look = GetLook();
    QPainter* target = dc ? dc->GetPainter() : nullptr;
    if (!look || !target)
        return;
    const CRect& area = info->m_rectDraw;
    // A difference page prints as it is shown.
    CDifferencePage difference;
    const CDifferencePage* shown = MakeDifferencePage(&difference) ? &difference : nullptr;
    const QFont font = PrintFont(*look, *this, area, dc->GetDevice()->logicalDpiY(), shown);
    const CPageSettings settings = PrintSettings(*this, font);
    CSize extent = PrintExtent(*look, settings, font, shown);
    extent.cx = std::clamp(extent.cx, 1, kMaxPrintExtent);
    extent.cy = std::clamp(extent.cy, 1, kMaxPrintExtent);
    const double scale = FitScale(area, extent);
    if (scale <= 0)
        return;

    // Each image is prepared in a surface of the page's own, one pixel per
    // page pixel, and goes from there to the printer; its lines and the text
    // are drawn on the printer itself. The shared surface and its owner are
    // left alone.
    CDIBSurface page;
    if (!page.Create(extent.cx, extent.cy, nullptr, 32))
        return;
    target->save();
    target->translate(area.left, area.top);
    target->scale(scale, scale);
    target->setClipRect(QRect(0, 0, extent.cx, extent.cy));
    // Every page pixel a sharp square of the printer's pixels, kept exact
    // (a PDF gets the images without lossy compression).
    target->setRenderHint(QPainter::LosslessImageRendering, true);
    target->setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc->FillSolidRect(CRect{0, 0, extent.cx, extent.cy}, settings.m_backColor);
    const QFont kept = dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    DrawModelPage(*look, settings, m_painter, &page, dc, {}, shown);
    dc->SelectFont(kept);
    target->restore();
}

// ---- commands -------------------------------------------------------------------

namespace {

// Whether the grids of look's current model would be computed at gridSize.
bool GridSizeAccepted(CHMMLook& look, int gridSize)
{
    const int kept = look.m_gridSize;
    look.m_gridSize = gridSize;
    const bool accepted = look.GridRefusal(look.m_curModel).empty();
    look.m_gridSize = kept;
    return accepted;
}

}  // namespace

int CZorvelView::ScaledGridSize(CHMMLook& look) const
{
    // Grids on their way count as held: a second Stretch goes on from the
    // first one's size.
    if (GetLookDocument() != nullptr && GetLookDocument()->GetGridWorker().IsBusy())
        return GetLookDocument()->GetGridWorker().PendingGridSize();
    int n = 0;
    // Grids refused for being too large are empty: the size asked for is
    // then the one to scale, so that Condense can bring them back.
    if (look.GetStateGrid(0, &n) == nullptr && look.m_curModel >= 0
        && look.m_curModel < look.m_modelSet.m_models.GetSize() && !look.GridRefusal(look.m_curModel).empty())
        n = look.m_gridSize;
    return n;
}

int CZorvelView::StretchLimit() const
{
    CHMMLook* look = GetLook();
    if (look == nullptr || look->m_curModel < 0 || look->m_curModel >= look->m_modelSet.m_models.GetSize())
        return 0;
    if (GridSizeAccepted(*look, kMaxGridSize))
        return kMaxGridSize;
    // The grids of a model grow with the grid size: the largest accepted one
    // lies below the first refused one.
    int low = 0;
    int high = kMaxGridSize;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (GridSizeAccepted(*look, mid) ? low : high) = mid;
    }
    return low;
}

bool CZorvelView::CanStretch() const
{
    CHMMLook* look = GetLook();
    return look != nullptr && ScaledGridSize(*look) < StretchLimit();
}

bool CZorvelView::CanCondense() const
{
    CHMMLook* look = GetLook();
    return look != nullptr && ScaledGridSize(*look) > 1;
}

void CZorvelView::ScaleGrid(float factor)
{
    CHMMLook* look = GetLook();
    if (!look)
        return;
    const int old = ScaledGridSize(*look);
    int n = old;
    if (factor == 0) {
        n = kDefaultGridSize;
        m_scaleSteps.clear();
    } else if (!m_scaleSteps.empty() && m_scaleSteps.back().to == old
               && (m_scaleSteps.back().factor > 1) != (factor > 1)) {
        // The step back from the last one returns to where it started.
        n = m_scaleSteps.back().from;
        m_scaleSteps.pop_back();
    } else {
        const double product = std::min(static_cast<double>(factor) * n, double(INT_MAX));
        n = static_cast<int>(product);
        // Stretch always grows: below 21 points the truncated product would
        // give the same size back.
        if (factor > 1 && old > 0 && n <= old && old < INT_MAX)
            n = old + 1;
        // Stretch stops at the finest grid the model's grids can take.
        if (factor > 1)
            n = std::min(n, StretchLimit());
        if (n <= 0 || n == old || (factor > 1 && n < old))
            return;
        if (!m_scaleSteps.empty() && m_scaleSteps.back().to != old)
            m_scaleSteps.clear();  // the size changed in between
        m_scaleSteps.push_back({factor, old, n});
    }
    look->m_gridSize = n;
    // The grids now when they are quick, else on their way; the pages show
    // them when they come.
    PrepareGrids(*look);
    RedrawDocument();
    TellHost(EPageChange::Grid);
}

void CZorvelView::SetGridSize(int gridSize)
{
    CHMMLook* look = GetLook();
    if (look == nullptr || gridSize < 1 || gridSize == look->m_gridSize)
        return;
    look->m_gridSize = gridSize;
    look->ComputeGrid();
    RedrawDocument();
}

void CZorvelView::TakeDisplayOptions(const CPageSettings& settings)
{
    m_inverted = settings.m_inverted;
    m_textColor = settings.m_textColor;
    m_backColor = settings.m_backColor;
    m_showMeans = settings.m_showMeans;
    m_annotations = settings.m_annotations;
    m_rangePerDimension = settings.m_rangePerDimension;
    UpdateScrollSizes();
    MarkRedraw();
    Invalidate();
}

void CZorvelView::OnViewStretch()
{
    ScaleGrid(kStretchFactor);
}

void CZorvelView::OnViewCondense()
{
    ScaleGrid(kCondenseFactor);
}

void CZorvelView::OnViewDefaultScale()
{
    ScaleGrid(0);
}

bool CZorvelView::DifferenceAvailable() const
{
    return m_selectorHost != nullptr && m_selectorHost->DifferenceBase(this).m_set != nullptr;
}

bool CZorvelView::MakeDifferencePage(CDifferencePage* page) const
{
    const CHMMLook* look = GetLook();
    if (!m_difference || look == nullptr || page == nullptr || m_selectorHost == nullptr)
        return false;
    const CDifferenceBase base = m_selectorHost->DifferenceBase(this);
    if (base.m_set == nullptr)
        return false;
    CDifferencePage made;
    made.m_setA = base.m_set;
    made.m_modelA = MatchingModel(*base.m_set, look->m_modelSet, PageModelIndex(*look, m_selModel));
    made.m_lookA = &m_lookA;
    made.m_nameA = base.m_nameA;
    made.m_nameB = base.m_nameB;
    if (!DifferenceDrawable(*look, PageModelIndex(*look, m_selModel), made))
        return false;
    *page = made;
    return true;
}

QString CZorvelView::DifferenceNote() const
{
    const CHMMLook* look = GetLook();
    if (!m_difference || look == nullptr || m_selectorHost == nullptr)
        return {};
    const CDifferenceBase base = m_selectorHost->DifferenceBase(this);
    const int index = PageModelIndex(*look, m_selModel);
    if (base.m_set == nullptr || index < 0)
        return {};
    const QString nameA = QString::fromStdString(base.m_nameA);
    const QString shown = QString::fromStdString(ModelDisplayName(look->m_modelSet, index));
    if (base.m_set->m_vecSize != look->m_modelSet.m_vecSize)
        return QStringLiteral("No difference: %1 has vectors of %2 values, this file %3")
            .arg(nameA)
            .arg(base.m_set->m_vecSize)
            .arg(look->m_modelSet.m_vecSize);
    const int modelA = MatchingModel(*base.m_set, look->m_modelSet, index);
    if (modelA < 0)
        return QStringLiteral("No model \"%1\" in %2").arg(shown, nameA);
    const int statesA = base.m_set->m_models[modelA].m_states.GetSize();
    const int states = look->m_modelSet.m_models[index].m_states.GetSize();
    if (statesA != states)
        return QStringLiteral("No difference: \"%1\" has %2 states in %3, %4 here").arg(shown).arg(statesA).arg(nameA).arg(states);
    return {};
}

void CZorvelView::OnViewDifference()
{
    m_difference = !m_difference;
    UpdateScrollSizes();
    MarkRedraw();
    Invalidate();
}

void CZorvelView::OnUpdateViewDifference(QAction* action) const
{
    const bool available = DifferenceAvailable();
    action->setCheckable(true);
    action->setEnabled(available);
    action->setChecked(available && m_difference);
}

void CZorvelView::OnEditInvertColors()
{
    m_inverted = !m_inverted;
    m_textColor ^= kColorBits;
    m_backColor ^= kColorBits;
    RedrawDocument();
    TellHost(EPageChange::Display);
}

void CZorvelView::OnViewShowMeans()
{
    m_showMeans = !m_showMeans;
    RedrawDocument();
    TellHost(EPageChange::Display);
}

void CZorvelView::OnUpdateViewShowMeans(QAction* action) const
{
    action->setEnabled(true);
    action->setCheckable(true);
    action->setChecked(m_showMeans);
}

void CZorvelView::OnViewRangePerDimension()
{
    m_rangePerDimension = !m_rangePerDimension;
    if (CHMMLook* look = GetLook())
        PrepareGrids(*look);
    RedrawDocument();
    TellHost(EPageChange::Display);
}

void CZorvelView::OnUpdateViewRangePerDimension(QAction* action) const
{
    action->setEnabled(true);
    action->setCheckable(true);
    action->setChecked(m_rangePerDimension);
}

void CZorvelView::RedrawDocument()
{
    MarkRedraw();
    Invalidate();
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr);
}

// ---- the readout ----------------------------------------------------------------

namespace {

QString Number(float value)
{
    return QString::number(static_cast<double>(value), 'g', 5);
}

// A state as the readout names it: its number in the file, or a Kaldi
// model's HMM state and pdf ("1:pdf 17").
QString StateName(const CHMMModel& model, int index)
{
    const CHMMState* state = model.GetState(index);
    return state != nullptr && state->m_pdf >= 0 ? QStringLiteral("%1:pdf %2").arg(state->m_hmmState).arg(state->m_pdf)
                                                 : QString::number(index + 2);
}

}  // namespace

QString CZorvelView::AnnotationReadout(CHMMLook& look, int gridSize, CPoint point)
{
    const int index = PageModelIndex(look, m_selModel);
    if (index < 0)
        return {};
    const CAnnotationHit hit =
        HitTestPageAnnotations(look, *this, gridSize, g_pSharedSurface->GetMemDC(), point, PageScrollOffset());
    const CHMMModel& model = look.m_modelSet.m_models[index];
    switch (hit.kind) {
    case CAnnotationHit::EKind::WeightBar: {
        const CMix* mix = model.GetState(hit.state) != nullptr ? model.GetState(hit.state)->GetMix(hit.component)
                                                               : nullptr;
        if (mix == nullptr)
            return {};
        return QStringLiteral("State %1, component %2: weight %3")
            .arg(StateName(model, hit.state))
            .arg(hit.component + 1)
            .arg(Number(mix->m_weight));
    }
    case CAnnotationHit::EKind::TransitionCell:
        if (hit.from >= model.m_transP.GetSize() || hit.to >= model.m_transP[hit.from].GetSize())
            return {};
        return QStringLiteral("Transition a(%1,%2) = %3")
            .arg(hit.from + 1)
            .arg(hit.to + 1)
            .arg(Number(model.m_transP[hit.from][hit.to]));
    case CAnnotationHit::EKind::Duration: {
        const CStateDuration duration = ExpectedDuration(model, hit.state);
        if (!duration.known)
            return {};
        const QString frames = std::isinf(duration.frames) ? QStringLiteral("infinite (never leaves)")
                                                           : QString::number(duration.frames, 'f', 2) + QStringLiteral(" frames");
        return QStringLiteral("State %1: expected duration %2, a(%3,%3) = %4")
            .arg(StateName(model, hit.state), frames)
            .arg(hit.state + 2)
            .arg(Number(duration.selfLoop));
    }
    case CAnnotationHit::EKind::None:
        break;
    }
    return {};
}

QString CZorvelView::ReadoutAt(CPoint point)
{
    CHMMLook* look = GetLook();
    if (look == nullptr || g_pSharedSurface == nullptr)
        return {};
    // The grids of this view's model, as its page was drawn from them.
    // (Nothing while they are being computed.)
    if (!PrepareGrids(*look))
        return {};
    int gridSize = 0;
    if (look->GetStateGrid(0, &gridSize) == nullptr)
        return {};
    const CPageLayout layout = MakePageLayout(*look, *this, gridSize, g_pSharedSurface->GetMemDC());
    const CPageHit hit = HitTestPage(layout, point, PageScrollOffset());
    if (hit.state < 0)
        return AnnotationReadout(*look, gridSize, point);
    CDifferencePage difference;
    if (MakeDifferencePage(&difference))
        return DifferenceReadout(difference, hit.state, hit.dim, hit.gridRow);
    const CGridReadout r = ReadGridPoint(*look, hit.state, hit.dim, hit.gridRow);
    if (!r.valid)
        return {};
    const std::string name = DimensionName(look->m_modelSet, hit.dim);
    const QString named = name.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(name));
    // A Kaldi model's state is named by its HMM state and pdf ("State 1:pdf 17").
    const QString stateName = StateName(look->m_modelSet.m_models[look->m_curModel], hit.state);
    QString text = QStringLiteral("State %1, %2dim %3%4: x = %5, density %6")
                       .arg(stateName)
                       .arg(r.stream > 0 ? QStringLiteral("stream %1, ").arg(r.stream) : QString())
                       .arg(hit.dim)
                       .arg(named, Number(r.value), Number(r.density));
    if (r.strongest >= 0)
        text += QStringLiteral(", %1% from component %2")
                    .arg(QString::number(100.0 * r.share, 'f', 0))
                    .arg(r.strongest + 1);
    if (m_showMeans && r.tick >= 0) {
        text += QStringLiteral("  |  mean of component %1: weight %2, mean %3, variance %4")
                    .arg(r.tick + 1)
                    .arg(Number(r.weight), Number(r.mean), Number(r.variance));
        if (r.atFloor)
            text += QStringLiteral(", variance at floor");
        if (r.ticks > 1)
            text += QStringLiteral(" (and %1 more)").arg(r.ticks - 1);
    }
    // A full covariance is drawn, and its variance named, by its marginal.
    if (r.fullCovariance)
        text += QStringLiteral("  |  full covariance: marginal density");
    // On its own range a strip's ends are not its group's: they are named.
    if (m_rangePerDimension && look->m_ranges.GetSize() >= 2 * (hit.dim + 1))
        text += QStringLiteral("  |  range %1 to %2")
                    .arg(Number(look->m_ranges[2 * hit.dim]), Number(look->m_ranges[2 * hit.dim + 1]));
    if (!r.nonFinite.empty())
        text += QStringLiteral("  |  not finite, left out: %1").arg(QString::fromStdString(r.nonFinite));
    return text;
}

QString CZorvelView::DifferenceReadout(const CDifferencePage& page, int state, int dim, int gridRow) const
{
    CHMMLook* look = GetLook();
    // A's grids as the page was drawn from them (computed now if it never was).
    if (look == nullptr || !LookAtModelOn(m_lookA, *page.m_setA, page.m_modelA, *look) || m_lookA.ComputeGrid() != 0)
        return {};
    const CGridReadout b = ReadGridPoint(*look, state, dim, gridRow);
    const CGridReadout a = ReadGridPoint(m_lookA, state, dim, gridRow);
    if (!b.valid || !a.valid)
        return {};
    const std::string name = DimensionName(look->m_modelSet, dim);
    const QString named = name.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(name));
    const QString stateName = StateName(look->m_modelSet.m_models[look->m_curModel], state);
    QString text = QStringLiteral("State %1, dim %2%3: x = %4, B %5, A %6, B - A %7")
                       .arg(stateName)
                       .arg(dim)
                       .arg(named, Number(b.value), Number(b.density), Number(a.density),
                            Number(b.density - a.density));
    if (m_showMeans && b.tick >= 0) {
        text += QStringLiteral("  |  mean of B's component %1: weight %2, mean %3, variance %4")
                    .arg(b.tick + 1)
                    .arg(Number(b.weight), Number(b.mean), Number(b.variance));
        if (b.atFloor)
            text += QStringLiteral(", variance at floor");
    }
    std::string nonFinite = b.nonFinite;
    if (!a.nonFinite.empty())
        nonFinite += (nonFinite.empty() ? "A: " : "; A: ") + a.nonFinite;
    if (!nonFinite.empty())
        text += QStringLiteral("  |  not finite, left out: %1").arg(QString::fromStdString(nonFinite));
    return text;
}

void CZorvelView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    ShowReadout(ReadoutAt(CPoint{at.x(), at.y()}));
    CScrollViewEnh::mouseMoveEvent(event);
}

void CZorvelView::leaveEvent(QEvent* event)
{
    ShowReadout(QString());
    CScrollViewEnh::leaveEvent(event);
}

void CZorvelView::ShowReadout(const QString& text)
{
    if (text == m_readout)
        return;
    m_readout = text;
    // A status tip travels up to the main window, which shows it.
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(this, &tip);
}
