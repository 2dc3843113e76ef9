/*
 * Carries out the frame's page commands: copying or exporting the active view's page as a picture,
 * stepping through the models the selector lists, linking the views of different documents, the
 * changes dock and reloading definition files. The frame routes an id here when Handles accepts
 * it, acts through IsEnabled and OnCommand, and calls UpdateCommandUI to refresh checks and to
 * match the file watcher to the open documents' definition files. Linked views follow the leading
 * one through OnModelChosen and OnPageChanged, and m_following stops each followed change from
 * leading in turn. A changed file settles for kSettleMs, then gets one non-modal prompt per path
 * in m_prompts; answering Yes reloads every document open on that file.
 */
#include "app/PageCommands.h"

#include "app/ChangesDock.h"
#include "app/DocumentFiles.h"
#include "app/MainFrm.h"
#include "app/ModelFilter.h"
#include "app/Resource.h"
#include "app/Strings.h"
#include "app/ZorvelDoc.h"
#include "analysis/ModelNames.h"
#include "platform/docview/ChildFrm.h"
#include "platform/docview/Seams.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/PageRenderer.h"
#include "views/ZorvelView.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <array>
#include <string>

namespace {

// These are the ids Handles routes here. IsEnabled and OnCommand give false for any other id.
constexpr std::array kPageCommands{ID_EDIT_COPY, ID_FILE_EXPORTPAGE, ID_VIEW_NEXTMODEL,
                                   ID_VIEW_PREVMODEL, ID_VIEW_RELOAD, ID_WINDOW_LINKMODELS,
                                   ID_WINDOW_CHANGES};
// Writers often save in several steps: a change is offered once it has
// settled this long.
constexpr int kSettleMs = 300;

// A model by name and occurrence, to be found again in another set.
struct CModelKey {
    std::string name;
    // This counts which of the models sharing the name is meant. KeyOf leaves it 0 for an index
    // outside the set, and callers take 0 as no model.
    int occurrence = 0;
};

CModelKey KeyOf(const CHMMModelSet& set, int index)
{
    // An out-of-range index, such as a selection of -1, yields the empty key rather than reading
    // past the set.
    if (index < 0 || index >= set.m_models.GetSize())
        return {};
    return {set.m_models[index].m_name, NameOccurrence(set, index)};
}

// A file name for the page of model index: the name with only safe characters.
QString SuggestedName(const CHMMLook& look, int index)
{
    QString name = QString::fromStdString(ModelDisplayName(look.m_modelSet, index));
    // Each character other than a letter, a digit, '_' or '-' becomes '_', so a display name
    // "a-i+b" gives "a-i_b.png".
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    // A name that comes out empty still yields a usable file name, "page.png".
    return (name.isEmpty() ? QStringLiteral("page") : name) + QStringLiteral(".png");
}

}  // namespace

CPageCommands::CPageCommands(CMainFrame* frame) : QObject(frame), m_frame(frame)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { OnFileChanged(path); });
    // Without a selector there is no type-to-find. SetContextFilter and ApplyContextFilter then do
    // nothing, because no finder exists.
    if (frame->GetModelSelector() != nullptr)
        SetUpModelFinder(frame->GetModelSelector());
}

CPageCommands::~CPageCommands()
{
    // QPointer gives nullptr for a prompt that has already deleted itself on close, so only
    // prompts still open are deleted here.
    for (auto& [path, prompt] : m_prompts)
        delete prompt.data();
}

bool CPageCommands::Handles(int id)
{
    return std::find(kPageCommands.begin(), kPageCommands.end(), id) != kPageCommands.end();
}

CZorvelView* CPageCommands::ActiveView() const
{
    // Only a Zorvel view with a look counts. The commands dereference GetLook without checking it
    // again.
    auto* view = dynamic_cast<CZorvelView*>(m_frame->GetActiveView());
    return view != nullptr && view->GetLook() != nullptr ? view : nullptr;
}

std::vector<CZorvelView*> CPageCommands::AllViews() const
{
    std::vector<CZorvelView*> views;
    // Creation order matters: DifferenceBase and UpdateChanges take the first other document they
    // meet in this list.
    for (QMdiSubWindow* window : m_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = dynamic_cast<CChildFrame*>(window);
        if (auto* view = frame != nullptr ? dynamic_cast<CZorvelView*>(frame->GetActiveView()) : nullptr)
            views.push_back(view);
    }
    return views;
}

bool CPageCommands::IsEnabled(int id) const
{
    CZorvelView* view = ActiveView();
    switch (id) {
    case ID_EDIT_COPY:
    case ID_FILE_EXPORTPAGE: return view != nullptr;
    case ID_VIEW_NEXTMODEL:
    case ID_VIEW_PREVMODEL:
        // Next and Previous move in the selector's list. They need the active view to be the one
        // listed and a visible row in that direction.
        return view != nullptr && m_frame->GetSelectorView() == view
            && ListedNeighbour(id == ID_VIEW_NEXTMODEL ? 1 : -1) >= 0;
    case ID_VIEW_RELOAD: {
        auto* doc = view != nullptr ? dynamic_cast<CZorvelDoc*>(view->GetDocument()) : nullptr;
        // Reload needs a document that was read from a definition file.
        return doc != nullptr && !doc->GetDefinitionPath().isEmpty();
    }
    case ID_WINDOW_LINKMODELS: return true;
    case ID_WINDOW_CHANGES: return true;
    default: return false;
    }
}

bool CPageCommands::OnCommand(int id)
{
    // The enabled state is checked again here, so a key or button whose state has not been updated
    // cannot run a disabled command.
    if (!IsEnabled(id))
        return false;
    switch (id) {
    case ID_EDIT_COPY: return CopyPage();
    case ID_FILE_EXPORTPAGE: return ExportPage();
    case ID_VIEW_NEXTMODEL: return StepModel(1);
    case ID_VIEW_PREVMODEL: return StepModel(-1);
    // IsEnabled has already ensured that the active view exists and that its document is a
    // CZorvelDoc with a path.
    case ID_VIEW_RELOAD: return Reload(dynamic_cast<CZorvelDoc*>(ActiveView()->GetDocument()));
    case ID_WINDOW_LINKMODELS: SetLinked(!m_linked); return true;
    case ID_WINDOW_CHANGES: ToggleChanges(); return true;
    default: return false;
    }
}

void CPageCommands::UpdateCommandUI()
{
    if (QAction* link = m_frame->GetCommandAction(ID_WINDOW_LINKMODELS)) {
        // Both actions are made checkable here each time, because their check marks come only from
        // this state.
        link->setCheckable(true);
        link->setChecked(m_linked);
    }
    if (QAction* changes = m_frame->GetCommandAction(ID_WINDOW_CHANGES)) {
        changes->setCheckable(true);
        changes->setChecked(m_changes != nullptr && m_changes->isVisibleTo(m_frame));
    }
    UpdateChanges();
    // The watcher follows the definition files of open documents that exist on disk. Paths no
    // longer wanted are removed and new ones added, and removeDuplicates keeps two windows on one
    // file from adding it twice.
    QStringList wanted;
    for (CZorvelView* view : AllViews())
        if (auto* doc = dynamic_cast<CZorvelDoc*>(view->GetDocument()))
            if (!doc->GetDefinitionPath().isEmpty() && QFileInfo::exists(doc->GetDefinitionPath()))
                wanted.append(doc->GetDefinitionPath());
    wanted.removeDuplicates();
    const QStringList watched = m_watcher.files();
    for (const QString& path : watched)
        if (!wanted.contains(path))
            m_watcher.removePath(path);
    for (const QString& path : wanted)
        if (!watched.contains(path))
            m_watcher.addPath(path);
}

// ---- the page as a picture ------------------------------------------------------

bool CPageCommands::CopyPage()
{
    CZorvelView* view = ActiveView();
    if (view == nullptr)
        return false;
    const CHMMLook& look = *view->GetLook();
    CPageRenderer renderer;
    std::string error;
    CDifferencePage difference;
    // When the view makes a difference page, the copy shows it; otherwise the plain page is drawn.
    const CDifferencePage* shown = view->MakeDifferencePage(&difference) ? &difference : nullptr;
    const CDIBSurface* page =
        renderer.Draw(look, PageModelIndex(look, view->m_selModel), *view, 0, 0, &error, shown);
    // On failure the renderer's error text goes into the warning, and the clipboard is left
    // unchanged.
    if (page == nullptr) {
        const QString reason = QString::fromStdString(error);
        AfxMessageBox(QStringLiteral("The page cannot be copied: %1.").arg(reason), MB_OK | MB_ICONWARNING);
        return false;
    }
    QGuiApplication::clipboard()->setImage(page->ToImage());
    return true;
}

bool CPageCommands::ExportPage()
{
    CZorvelView* view = ActiveView();
    if (view == nullptr)
        return false;
    const CHMMLook& look = *view->GetLook();
    const int index = PageModelIndex(look, view->m_selModel);
    CFileDialogRequest request;
    request.m_title = QStringLiteral("Export Page");
    request.m_filters = {{QStringLiteral("PNG image (*.png)"), QStringLiteral("*.png")},
                         {QStringLiteral("BMP image (*.bmp)"), QStringLiteral("*.bmp")}};
    request.m_defaultExt = QStringLiteral("png");
    request.m_open = false;
    request.m_initialName = SuggestedName(look, index);
    request.m_refuse = ExportRefusal;
    std::optional<QString> path;
    // The loop runs until the user either cancels, which ends the export, or chooses a name that
    // ExportRefusal accepts.
    for (;;) {
        path = PromptForFile(request);
        if (!path)
            return false;
        // The dialog refuses such a file itself; a name that got past it is
        // refused here, and the user chooses again.
        const QString refusal = ExportRefusal(*path);
        if (refusal.isEmpty())
            break;
        AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
        // The refused name is offered again, so the user can edit it instead of typing it anew.
        request.m_initialName = *path;
    }
    // The suffix is compared without case, so "page.BMP" writes BMP; any other suffix, or none,
    // writes PNG.
    const bool bmp = QFileInfo(*path).suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0;
    const EPageFormat format = bmp ? EPageFormat::Bmp : EPageFormat::Png;
    CPageRenderer renderer;
    // The path is encoded in the local 8-bit file-name encoding, and the error is decoded from
    // that encoding.
    const std::string file = QFile::encodeName(*path).toStdString();
    CDifferencePage difference;
    const CDifferencePage* shown = view->MakeDifferencePage(&difference) ? &difference : nullptr;
    const std::string error = renderer.Write(look, index, *view, 0, 0, format, file, shown);
    if (!error.empty()) {
        const QString reason = QString::fromLocal8Bit(error.c_str());
        AfxMessageBox(QStringLiteral("The page was not exported: %1.").arg(reason), MB_OK | MB_ICONWARNING);
        return false;
    }
    m_frame->SetMessageText(QStringLiteral("Exported %1").arg(QDir::toNativeSeparators(*path)));
    return true;
}

// ---- moving through a set -------------------------------------------------------

void CPageCommands::SetUpModelFinder(QComboBox* selector)
{
    // The selector takes typing: a completer over the names shows the models
    // whose names hold what was typed, in any case, those in the exact case
    // first; choosing one shows that model.
    selector->setEditable(true);
    // Typed text never becomes a new entry; it only finds existing ones.
    selector->setInsertPolicy(QComboBox::NoInsert);
    m_finder = new CModelFinderModel(selector);
    // The finder sits over the selector's own model, so the completer sees the same rows,
    // including kModelNameRole.
    m_finder->setSourceModel(selector->model());
    auto* completer = new QCompleter(m_finder, selector);
    // The completer matches in any case, anywhere in the name. CModelFinderModel puts the
    // exact-case matches first and drops the names the context filter rejects.
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    selector->setCompleter(completer);
    // textEdited fires only for the user's typing, so text the selector sets itself does not
    // change the order.
    connect(selector->lineEdit(), &QLineEdit::textEdited, m_finder,
            [this](const QString& text) { m_finder->SetTyped(text); });
    // Ahead of the selector's own handling, which takes the first name in
    // any case.
    connect(selector->lineEdit(), &QLineEdit::returnPressed, this, [this] { OnNameEntered(); });
    // Typing that leads nowhere gives the chosen model's name back.
    connect(selector->lineEdit(), &QLineEdit::editingFinished, selector, [selector] {
        // MatchFixedString is an exact match that ignores case. If the text matches no entry, the
        // current entry's text is put back.
        if (selector->findText(selector->currentText(), Qt::MatchFixedString) < 0)
            selector->setEditText(selector->itemText(selector->currentIndex()));
    });
}

// The selector position of the model that "pdf N" (any case) names in a
// Kaldi model: the first phone with a column that shows pdf N; -1 for none.
int CPageCommands::PdfPosition(const QString& typed) const
{
    // For example, " PDF 12 " captures 12, while "pdf12x" or "pdf" alone does not match.
    static const QRegularExpression pdfId(QStringLiteral("^\\s*pdf\\s*(\\d+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pdfId.match(typed);
    const CZorvelView* view = m_frame->GetSelectorView();
    const auto* doc = view != nullptr ? dynamic_cast<const CZorvelDoc*>(view->GetDocument()) : nullptr;
    bool ok = false;
    // Digits beyond the int range make toInt fail, so ok stays false and the answer is -1.
    const int pdf = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
    if (!ok || doc == nullptr)
        return -1;
    const int model = FindModelByPdf(doc->m_look.m_modelSet, pdf);
    // The entries are sorted by name and carry their model index as data, so the position comes
    // from findData, not from the index.
    return model < 0 ? -1 : m_frame->GetModelSelector()->findData(model);
}

void CPageCommands::OnNameEntered()
{
    QComboBox* box = m_frame->GetModelSelector();
    // An entry whose text matches exactly, case included, wins first. Only then is the text tried
    // as a pdf id.
    int pos = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (pos < 0)
        pos = PdfPosition(box->currentText());
    // Nothing is done for an unknown name or for the model already chosen.
    if (pos < 0 || pos == box->currentIndex())
        return;
    box->setCurrentIndex(pos);
    // The frame is told directly, so the listed view shows the chosen model.
    m_frame->OnSelChangeModel();
}

int CPageCommands::ListedNeighbour(int delta) const
{
    const QComboBox* box = m_frame->GetModelSelector();
    if (box == nullptr || box->currentIndex() < 0)
        return -1;
    const auto* list = qobject_cast<const QListView*>(box->view());
    // Hidden rows are skipped. For example, with the current row 3, rows 4 and 5 hidden and 7 rows
    // in all, +1 gives 6; if row 6 is hidden too, the result is -1.
    for (int pos = box->currentIndex() + delta; pos >= 0 && pos < box->count(); pos += delta)
        if (list == nullptr || !list->isRowHidden(pos))
            return pos;
    return -1;
}

bool CPageCommands::StepModel(int delta)
{
    const int pos = ListedNeighbour(delta);
    if (pos < 0)
        return false;
    m_frame->GetModelSelector()->setCurrentIndex(pos);
    m_frame->OnSelChangeModel();
    return true;
}

void CPageCommands::SetContextFilter(const QString& filter)
{
    if (m_finder == nullptr)
        return;
    m_finder->SetContextFilter(filter);
    ApplyContextFilter();
    const QComboBox* box = m_frame->GetModelSelector();
    // A blank filter or an empty selector leaves the status bar as it is.
    if (filter.trimmed().isEmpty() || box->count() == 0)
        return;
    const int listed = m_finder->rowCount();
    // For example, "12 of 480 models match i": the finder's row count against every entry.
    m_frame->SetMessageText(listed == 0 ? QStringLiteral("No model matches %1").arg(filter.trimmed())
                                        : QStringLiteral("%1 of %2 models match %3")
                                              .arg(listed)
                                              .arg(box->count())
                                              .arg(filter.trimmed()));
}

void CPageCommands::ApplyContextFilter()
{
    QComboBox* box = m_frame->GetModelSelector();
    auto* list = qobject_cast<QListView*>(box->view());
    if (list == nullptr || m_finder == nullptr)
        return;
    const QString& filter = m_finder->ContextFilter();
    // Rows are hidden in the dropped list, not removed, so positions still agree with the entries'
    // model data and ListedNeighbour can skip them.
    for (int pos = 0; pos < box->count(); ++pos)
        list->setRowHidden(pos, !MatchesContextFilter(box->itemData(pos, kModelNameRole).toString(), filter));
}

void CPageCommands::SetLinked(bool linked)
{
    m_linked = linked;
    if (linked) {
        // On linking, the listed view leads: the other documents' views take its model, grid size,
        // display options and scroll position.
        CZorvelView* view = m_frame->GetSelectorView();
        OnModelChosen(view);
        for (const EPageChange change : {EPageChange::Grid, EPageChange::Display, EPageChange::Scroll})
            OnPageChanged(view, change);
    } else {
        // On unlinking, the "No model" notes are cleared from every view.
        for (CZorvelView* view : AllViews())
            view->SetNote(QString());
    }
    // DifferenceBase depends on m_linked, so difference pages change with it and are redrawn.
    RedrawDifferences();
    UpdateCommandUI();
}

CDifferenceBase CPageCommands::DifferenceBase(const CZorvelView* view) const
{
    CDifferenceBase base;
    if (!m_linked || view == nullptr)
        return base;
    const auto* own = dynamic_cast<const CZorvelDoc*>(view->GetDocument());
    if (own == nullptr)
        return base;
    // The base is the first other document met in creation order. Each source name is made
    // distinct against the other path, and any further documents are not used.
    for (CZorvelView* other : AllViews()) {
        const auto* doc = dynamic_cast<const CZorvelDoc*>(other->GetDocument());
        // Views of the view's own document cannot be its base, so they are passed over.
        if (doc == nullptr || doc == own)
            continue;
        const QString pathA = doc->GetDefinitionPath();
        const QString pathB = own->GetDefinitionPath();
        base.m_set = &doc->m_look.m_modelSet;
        base.m_nameA = DistinctSourceName(pathA, {pathB}).toStdString();
        base.m_nameB = DistinctSourceName(pathB, {pathA}).toStdString();
        break;
    }
    return base;
}

void CPageCommands::RedrawDifferences()
{
    for (CZorvelView* view : AllViews())
        if (view->m_difference) {
            view->UpdateScrollSizes();
            view->MarkRedraw();
            view->Invalidate();
        }
}

void CPageCommands::ToggleChanges()
{
    // The dock is made on the first toggle and kept, hidden or shown, from then on.
    if (m_changes == nullptr)
        m_changes = new CChangesDock(m_frame);
    // isVisibleTo(m_frame) judges the dock relative to the frame, so a minimised frame does not
    // flip the toggle.
    m_changes->setVisible(!m_changes->isVisibleTo(m_frame));
    UpdateCommandUI();
}

void CPageCommands::UpdateChanges()
{
    if (m_changes == nullptr || !m_changes->isVisibleTo(m_frame))
        return;
    // b is the listed view, and a is the first view of another document. a stays nullptr when b is
    // nullptr or when every view shares b's document.
    CZorvelView* b = m_frame->GetSelectorView();
    CZorvelView* a = nullptr;
    for (CZorvelView* view : AllViews())
        if (a == nullptr && b != nullptr && view->GetDocument() != b->GetDocument())
            a = view;
    m_changes->Compare(a, b);
}

void CPageCommands::OnModelChosen(CZorvelView* view)
{
    // This guard also stops the chained calls that SelectModel may cause in the followers, because
    // m_following is set while they move.
    if (!m_linked || m_following || view == nullptr || view->GetLook() == nullptr)
        return;
    const CModelKey key = KeyOf(view->GetLook()->m_modelSet, view->m_selModel);
    // An occurrence of 0 means the view's selection is outside its set, so there is nothing to
    // follow.
    if (key.occurrence == 0)
        return;
    m_following = true;
    view->SetNote(QString());
    const QString shown = QString::fromStdString(ModelDisplayName(view->GetLook()->m_modelSet, view->m_selModel));
    for (CZorvelView* other : AllViews()) {
        if (other->GetDocument() == view->GetDocument() || other->GetLook() == nullptr)
            continue;
        // The same name and occurrence are looked up: the second "sil" in one file finds the
        // second "sil" in the other.
        const int index = FindModelByName(other->GetLook()->m_modelSet, key.name, key.occurrence);
        // Without a model of that name the window stays on its model, and says why.
        other->SetNote(index < 0 ? QStringLiteral("No model \"%1\" in this file").arg(shown) : QString());
        // A window that lacks the model, or already shows it, is not moved.
        if (index < 0 || index == other->m_selModel)
            continue;
        other->SelectModel(index);
    }
    m_following = false;
}

void CPageCommands::OnPageChanged(CZorvelView* view, EPageChange change)
{
    if (!m_linked || m_following || view == nullptr || view->GetLook() == nullptr)
        return;
    m_following = true;
    for (CZorvelView* other : AllViews()) {
        if (other == view || other->GetLook() == nullptr)
            continue;
        // Only views of other documents follow grid, display and scroll changes; views of the same
        // document are left as they are.
        const bool sameDocument = other->GetDocument() == view->GetDocument();
        switch (change) {
        case EPageChange::Grid:
            if (!sameDocument)
                other->SetGridSize(view->GetLook()->m_gridSize);
            break;
        case EPageChange::Display:
            if (!sameDocument)
                other->TakeDisplayOptions(*view);
            break;
        case EPageChange::Scroll:
            if (!sameDocument)
                other->ScrollToDevicePosition(view->GetDeviceScrollPosition());
            break;
        }
    }
    m_following = false;
}

// ---- reloading ------------------------------------------------------------------

bool CPageCommands::Reload(CZorvelDoc* doc)
{
    if (doc == nullptr || doc->GetDefinitionPath().isEmpty())
        return false;
    // Closing an open offer ends it with an answer other than Yes, so its handler only drops it
    // from m_prompts and does not reload a second time.
    if (QMessageBox* prompt = ReloadPrompt(doc->GetDefinitionPath()))
        prompt->close();
    // Each view's model is kept by name and occurrence, because indices may shift when the file is
    // read again.
    std::vector<std::pair<CZorvelView*, CModelKey>> kept;
    for (CZorvelView* view : AllViews())
        if (view->GetDocument() == doc)
            kept.emplace_back(view, KeyOf(doc->m_look.m_modelSet, view->m_selModel));
    doc->ReloadDefinitions();
    const CHMMModelSet& set = doc->m_look.m_modelSet;
    CZorvelView* listed = nullptr;
    for (auto& [view, key] : kept) {
        const int index = key.occurrence > 0 ? FindModelByName(set, key.name, key.occurrence) : -1;
        // For example, a view on the second "sil" at index 40 moves to wherever the second "sil"
        // now is, say 38. If that model is gone, it moves to model 0.
        view->m_selModel = index >= 0 ? index : 0;
        if (view == m_frame->GetSelectorView())
            listed = view;
    }
    doc->UpdateAllViews(nullptr);
    if (listed != nullptr) {
        // The names may have changed: the selector lists them anew.
        m_frame->RefillModelSelector(nullptr);
        m_frame->RefillModelSelector(listed);
    }
    RedrawDifferences();  // doc may be another page's A
    const QString problem = doc->GetLoadProblem();
    const QString name = QFileInfo(doc->GetDefinitionPath()).fileName();
    // A load problem replaces the "Reloaded" message, so it is not hidden.
    m_frame->SetMessageText(problem.isEmpty() ? QStringLiteral("Reloaded %1").arg(name) : problem);
    UpdateCommandUI();
    return true;
}

QMessageBox* CPageCommands::ReloadPrompt(const QString& path) const
{
    const auto it = m_prompts.find(path);
    return it != m_prompts.end() ? it->second.data() : nullptr;
}

void CPageCommands::OnFileChanged(const QString& path)
{
    // Signals for a path that is already waiting are dropped, so a save done in several steps
    // gives one offer.
    if (m_pendingChanges.contains(path))
        return;
    m_pendingChanges.insert(path);
    QTimer::singleShot(kSettleMs, this, [this, path] {
        m_pendingChanges.remove(path);
        // A file written by renaming a new one over it is no longer watched.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
        // The offer comes only after the settle time, when the writer has most likely finished.
        OfferReload(path);
    });
}

std::vector<CZorvelDoc*> CPageCommands::DocumentsOf(const QString& path) const
{
    std::vector<CZorvelDoc*> docs;
    for (CZorvelView* view : AllViews())
        if (auto* doc = dynamic_cast<CZorvelDoc*>(view->GetDocument()))
            if (doc->GetDefinitionPath() == path && std::count(docs.begin(), docs.end(), doc) == 0)
                docs.push_back(doc);
    return docs;
}

void CPageCommands::OfferReload(const QString& path)
{
    // Each path gets at most one open offer, and no offer is made for a file that has vanished.
    if (ReloadPrompt(path) != nullptr || !QFileInfo::exists(path))
        return;
    // A file that no open document uses is not offered for reload.
    if (DocumentsOf(path).empty())
        return;
    // Not modal: the pages stay usable while the offer is open.
    const QString text = QStringLiteral("The definition file\n%1\nhas changed on disk. Reload it?")
                             .arg(QDir::toNativeSeparators(path));
    auto* prompt = new QMessageBox(QMessageBox::Question, LoadResString(AFX_IDS_APP_TITLE), text,
                                   QMessageBox::Yes | QMessageBox::No, m_frame);
    prompt->setObjectName(QStringLiteral("reloadPrompt"));
    prompt->setWindowModality(Qt::NonModal);
    // The prompt deletes itself when closed; the QPointer in m_prompts then reads as nullptr.
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(prompt, &QMessageBox::finished, this, [this, path](int answer) {
        // The entry is erased before reloading, so Reload finds no prompt to close for this path.
        m_prompts.erase(path);
        if (answer != QMessageBox::Yes)
            return;
        // Every document open on the path is reloaded, not only the active one.
        for (CZorvelDoc* doc : DocumentsOf(path))
            Reload(doc);
    });
    m_prompts[path] = prompt;
    prompt->show();
}
