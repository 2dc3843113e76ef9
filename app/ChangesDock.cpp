/*
 * Fills a dock list with the ranked state changes between two views' model sets and lets a row
 * select its model. Compare caches the pair of looks and their model arrays and reruns DiffSets
 * only when one changes. It lists at most 500 rows, each holding B's model index. OnRowChosen
 * looks that index up in the frame's model selector.
 */
#include "app/ChangesDock.h"

#include "analysis/ModelNames.h"
#include "analysis/SetDiff.h"
#include "app/MainFrm.h"
#include "app/ZorvelDoc.h"
#include "platform/docview/ChildFrm.h"
#include "views/ZorvelView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// Rows listed at most: the states that changed most.
constexpr int kMaxRows = 500;

QString Number(double value, int digits)
{
    // Measures that could not be computed show as "-".
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', digits);
}

QString PathOf(CZorvelView* view)
{
    // A document that is not a CZorvelDoc gives an empty path.
    const auto* doc = dynamic_cast<const CZorvelDoc*>(view->GetDocument());
    return doc != nullptr ? doc->GetDefinitionPath() : QString();
}

}  // namespace

CChangesDock::CChangesDock(CMainFrame* frame)
    : QDockWidget(QStringLiteral("Changes"), frame), m_frame(frame), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("changesDock"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Model"), QStringLiteral("State"), QStringLiteral("Divergence"),
                             QStringLiteral("Mean shift"), QStringLiteral("Variance ratio")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setWidget(m_list);
    // A click and an activation both choose the row.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnRowChosen(item); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OnRowChosen(item); });
    frame->addDockWidget(Qt::RightDockWidgetArea, this);
    hide();
}

void CChangesDock::Compare(CZorvelView* a, CZorvelView* b)
{
    const CHMMLook* lookA = a != nullptr ? a->GetLook() : nullptr;
    const CHMMLook* lookB = b != nullptr ? b->GetLook() : nullptr;
    // The models' storage addresses are compared too, so the list is remade when a look's set
    // holds its models at a new address, even with the same looks.
    const void* shown[4] = {lookA, lookB, lookA != nullptr ? lookA->m_modelSet.m_models.GetData() : nullptr,
                            lookB != nullptr ? lookB->m_modelSet.m_models.GetData() : nullptr};
    if (std::equal(std::begin(shown), std::end(shown), std::begin(m_shown)))
        return;
    // The pair is stored before the early returns, so an unusable pair is not checked again until
    // it changes.
    std::copy(std::begin(shown), std::end(shown), std::begin(m_shown));
    m_list->clear();
    if (lookA == nullptr || lookB == nullptr) {
        setWindowTitle(QStringLiteral("Changes (open a second file to compare)"));
        return;
    }
    // Named as its window is: with the folders that tell it from b's file.
    setWindowTitle(QStringLiteral("Changes from %1").arg(DistinctSourceName(PathOf(a), {PathOf(b)})));
    // Sets of different vector sizes are not compared, though DiffSets alone would use the
    // smaller.
    if (lookA->m_modelSet.m_vecSize != lookB->m_modelSet.m_vecSize) {
        setWindowTitle(QStringLiteral("Changes: the vector sizes differ"));
        return;
    }
    const CSetDiff diff = DiffSets(lookA->m_modelSet, lookB->m_modelSet);
    QList<QTreeWidgetItem*> rows;
    for (const CRankedState& s : diff.states) {
        // diff.states is ranked, so the cap keeps the states that changed most.
        if (rows.size() >= kMaxRows)
            break;
        auto* item = new QTreeWidgetItem(QStringList{
            QString::fromStdString(ModelDisplayName(lookB->m_modelSet, s.modelB)), QString::number(s.state),
             Number(s.diff.divergence, 4), Number(s.diff.meanShift, 3), Number(s.diff.varianceRatio, 3)});
        item->setData(0, Qt::UserRole, s.modelB);
        rows.append(item);
    }
    m_list->addTopLevelItems(rows);
}

void CChangesDock::OnRowChosen(QTreeWidgetItem* item)
{
    QComboBox* box = m_frame->GetModelSelector();
    if (item == nullptr || box == nullptr)
        return;
    const int pos = box->findData(item->data(0, Qt::UserRole));
    // Nothing is done when no entry holds the index or that model is already shown.
    if (pos < 0 || pos == box->currentIndex())
        return;
    box->setCurrentIndex(pos);
    m_frame->OnSelChangeModel();
}
