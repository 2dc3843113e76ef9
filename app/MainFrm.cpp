#include "app/MainFrm.h"

#include "app/Commands.h"
#include "app/FrameCommands.h"
#include "app/KeypadKeys.h"
#include "app/ModelFilter.h"
#include "app/PageCommands.h"
#include "app/Resource.h"
#include "app/Strings.h"
#include "app/WindowArrange.h"
#include "app/WindowMenu.h"
#include "app/ZorvelDoc.h"
#include "analysis/ModelNames.h"
#include "platform/docview/ChildFrm.h"
#include "platform/docview/LockIndicators.h"
#include "platform/docview/RecentFileList.h"
#include "views/ZorvelView.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QScrollBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kRecentFileCount = 9;
// Role of a selector entry's plain model name (the text may add " #2").
constexpr int kNameRole = kModelNameRole;
// Entries the model selector's dropped list shows at once.
constexpr int kSelectorVisibleEntries = 12;

// Text of command id in the menu tables (the first place it appears).
QString MenuText(int id)
{
    for (auto menu : {MainFrameMenu(), DocumentMenu()})
        for (const PopupDef& popup : menu)
            for (const MenuItemDef& item : popup.items)
                if (item.id == id && item.text != nullptr)
                    return QString::fromUtf8(item.text);
    return {};
}

// Every command id that some menu, key or button gives, once each.
std::vector<int> AllCommandIds()
{
    std::vector<int> ids;
    for (auto menu : {MainFrameMenu(), DocumentMenu()})
        for (const PopupDef& popup : menu)
            for (const MenuItemDef& item : popup.items)
                if (item.id != 0 && item.id != ID_FILE_MRU_FILE1)
                    ids.push_back(item.id);
    for (const AccelDef& accel : Accelerators())
        ids.push_back(accel.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Horizontal and vertical dialog units of font in pixels (x4 and x8).
QSize DialogUnits(const QFont& font, int dluX, int dluY)
{
    const QFontMetrics metrics(font);
    return {dluX * metrics.averageCharWidth() / 4, dluY * metrics.height() / 8};
}

// The model selector: its dropped list at least as wide as set with
// SetPopupWidth (kept on the screen), whatever width the combo box gives it.
class CModelSelector : public QComboBox {
public:
    using QComboBox::QComboBox;
    void SetPopupWidth(int width) { m_popupWidth = width; }
    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (popup == this || popup->width() >= m_popupWidth)
            return;
        // Also what any drop animation sizes the list to.
        popup->setMinimumWidth(m_popupWidth);
        QRect rect = popup->geometry();
        rect.setWidth(m_popupWidth);
        if (const QScreen* shown = screen()) {
            const QRect area = shown->availableGeometry();
            if (rect.right() > area.right())
                rect.moveRight(area.right());
            if (rect.left() < area.left())
                rect.moveLeft(area.left());
        }
        popup->setGeometry(rect);
    }

private:
    int m_popupWidth = 0;
};

// The status bar's message pane: one line cut at the pane's right edge
// (the whole text in its tool tip), so that a long message never runs under
// the panes beside it nor widens the bar.
class CMessagePane : public QLabel {
public:
    explicit CMessagePane(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("messagePane"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    void SetFullText(const QString& text)
    {
        m_fullText = text;
        Elide();
    }
    const QString& FullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        Elide();
    }

private:
    void Elide()
    {
        const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, contentsRect().width()));
        setText(shown);
        setToolTip(shown == m_fullText ? QString() : m_fullText);
    }

    QString m_fullText;
};

}  // namespace

CMainFrame::CMainFrame(CFrameCommands& commands) : m_commands(commands)
{
}

CMainFrame::~CMainFrame()
{
    // The document windows go while this frame is still whole: they report
    // their views' end to it.
    if (m_mdiArea != nullptr)
        for (QMdiSubWindow* window : m_mdiArea->subWindowList())
            delete window;
}

bool CMainFrame::LoadFrame(int resourceId)
{
    setWindowTitle(LoadResString(resourceId));
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/zorvel-%1.png").arg(size));
    setWindowIcon(icon);
    m_mdiArea = new QMdiArea(this);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    CreateActions();
    // Keypad + and - also for real key presses, which the actions' shortcuts miss.
    new CKeypadKeys(this, [this](int id) { return OnCommand(id); });
    if (!CreateToolBar() || !CreateDialogBar() || !CreateStatusBar())
        return false;
    BuildMenus();
    ShowMenu(false);
    m_pageCommands = new CPageCommands(this);
    setAcceptDrops(true);
    // Like a new top-level window of the desktop: most of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 17 / 20);
    else
        resize(900, 700);
    // Toolbar and model bar side by side where they fit, else the model bar
    // on a row of its own: no button hides behind the toolbar's extension.
    if (m_toolBar->sizeHint().width() + m_dialogBar->sizeHint().width() > width())
        insertToolBarBreak(m_dialogBar);
    UpdateCommandUI();
    return true;
}

void CMainFrame::CreateActions()
{
    for (int id : AllCommandIds()) {
        auto* action = new QAction(MenuText(id), this);
        action->setStatusTip(CommandPrompt(id));
        action->setToolTip(CommandTip(id));
        action->setIconVisibleInMenu(false);
        QList<QKeySequence> keys;
        for (const AccelDef& accel : Accelerators())
            if (accel.id == id)
                keys.append(QKeySequence(accel.key));
        action->setShortcuts(keys);
        action->setCheckable(id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR
                             || id == ID_VIEW_SHOWMEANS || id == ID_VIEW_RANGEPERDIM
                             || id == ID_VIEW_DIFFERENCE);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);  // the accelerators work whichever menu is shown
        m_actions[id] = action;
    }
    auto* placeholder = new QAction(QStringLiteral("Recent File"), this);
    placeholder->setEnabled(false);
    m_actions[ID_FILE_MRU_FILE1] = placeholder;
    for (int i = 0; i < kRecentFileCount; ++i) {
        auto* action = new QAction(this);
        action->setStatusTip(CommandPrompt(ID_FILE_MRU_FILE1 + i));
        connect(action, &QAction::triggered, this, [this, i] { OnCommand(ID_FILE_MRU_FILE1 + i); });
        m_mruActions.push_back(action);
    }
}

bool CMainFrame::CreateToolBar()
{
    const QPixmap strip(QStringLiteral(":/icons/toolbar.png"));
    if (strip.isNull())
        return false;
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 15));
    int image = 0;
    for (int id : ToolBarButtons()) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(id);
        action->setIcon(QIcon(strip.copy(16 * image++, 0, 16, 15)));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

bool CMainFrame::CreateDialogBar()
{
    // The combo box 89 dialog units wide, the context filter beside it, in a
    // bar only as wide as they are: at any scale the toolbar beside it keeps
    // its room.
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    const QSize margin = DialogUnits(font(), 4, 2);
    layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    layout->setSpacing(margin.width());
    m_selector = new CModelSelector(bar);
    m_selector->setObjectName(QStringLiteral("modelSelector"));
    m_selector->setFixedWidth(DialogUnits(font(), 89, 0).width());
    m_selector->setEditable(false);
    m_selector->setStatusTip(CommandPrompt(IDC_MODEL));
    m_selector->setToolTip(CommandTip(IDC_MODEL));
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // The dropped list shows about a dozen entries with a scroll bar (the
    // template's 120 units of height), also under styles whose list would
    // otherwise take the whole height of the screen.
    m_selector->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_selector->setMaxVisibleItems(kSelectorVisibleEntries);
    connect(m_selector, &QComboBox::activated, this, [this](int) { OnSelChangeModel(); });
    layout->addWidget(m_selector);
    m_contextFilter = new QLineEdit(bar);
    m_contextFilter->setObjectName(QStringLiteral("contextFilter"));
    m_contextFilter->setPlaceholderText(QStringLiteral("Context: *-i+* or i"));
    m_contextFilter->setClearButtonEnabled(true);
    // Wide enough for its hint beside the clear button.
    const QFontMetrics metrics(m_contextFilter->font());
    m_contextFilter->setFixedWidth(std::max(DialogUnits(font(), 64, 0).width(),
                                            metrics.horizontalAdvance(m_contextFilter->placeholderText())
                                                + 2 * metrics.height() + 8));
    m_contextFilter->setStatusTip(CommandPrompt(IDC_CONTEXTFILTER));
    m_contextFilter->setToolTip(CommandTip(IDC_CONTEXTFILTER));
    connect(m_contextFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_pageCommands != nullptr)
            m_pageCommands->SetContextFilter(text);
    });
    layout->addWidget(m_contextFilter);
    bar->setFixedSize(bar->sizeHint());
    m_dialogBar = new QToolBar(QStringLiteral("Model"), this);
    m_dialogBar->setObjectName(QStringLiteral("dialogBar"));
    m_dialogBar->addWidget(bar);
    addToolBar(Qt::TopToolBarArea, m_dialogBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    m_indicators = new CLockIndicators(
        bar, {LoadResString(ID_INDICATOR_CAPS), LoadResString(ID_INDICATOR_NUM), LoadResString(ID_INDICATOR_SCRL)});
    // The active document's file, in full, with its load problem if any.
    m_messagePane = new CMessagePane(bar);
    bar->addWidget(m_messagePane, 1);
    m_fileLabel = new QLabel(bar);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    bar->addPermanentWidget(m_fileLabel);
    for (QLabel* label : m_indicators->Labels())
        bar->addPermanentWidget(label);
    SetMessageText(LoadResString(AFX_IDS_IDLEMESSAGE));
    return true;
}

std::vector<QLabel*> CMainFrame::GetIndicators() const
{
    return m_indicators->Labels();
}

QMenu* CMainFrame::BuildMenu(const PopupDef& popup)
{
    auto* menu = new QMenu(QString::fromUtf8(popup.title), this);
    for (const MenuItemDef& item : popup.items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(m_actions.at(item.id));
        if (item.id == ID_FILE_MRU_FILE1)
            m_fileMenus.push_back(menu);
    }
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
    return menu;
}

void CMainFrame::BuildMenus()
{
    for (const PopupDef& popup : MainFrameMenu())
        m_mainMenus.push_back(BuildMenu(popup));
    for (const PopupDef& popup : DocumentMenu())
        m_docMenus.push_back(BuildMenu(popup));
    for (QMenu* menu : m_docMenus)
        if (menu->actions().contains(m_actions.at(ID_WINDOW_NEW)))
            AttachWindowList(menu, m_mdiArea);
    RefreshRecentFileMenu();
}

void CMainFrame::ShowMenu(bool documentMenu)
{
    if (!menuBar()->actions().isEmpty() && documentMenu == m_showingDocMenu)
        return;
    m_showingDocMenu = documentMenu;
    menuBar()->clear();
    for (QMenu* menu : documentMenu ? m_docMenus : m_mainMenus)
        menuBar()->addMenu(menu);
}

void CMainFrame::RefreshRecentFileMenu()
{
    const CRecentFileList& recentFiles = m_commands.GetRecentFileList();
    const QStringList& entries = recentFiles.Entries();
    QAction* placeholder = m_actions.at(ID_FILE_MRU_FILE1);
    for (QMenu* menu : m_fileMenus) {
        for (QAction* action : m_mruActions)
            menu->removeAction(action);
        for (int i = 0; i < static_cast<int>(entries.size()) && i < kRecentFileCount; ++i)
            menu->insertAction(placeholder, m_mruActions[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < kRecentFileCount; ++i)
        m_mruActions[static_cast<std::size_t>(i)]->setText(recentFiles.MenuText(i));
    placeholder->setVisible(entries.isEmpty());
}

QAction* CMainFrame::GetCommandAction(int id) const
{
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

void CMainFrame::SetMessageText(const QString& text)
{
    if (m_messagePane == nullptr)
        return;
    static_cast<CMessagePane*>(m_messagePane)->SetFullText(text);
    // A load problem that the message pane shows is not repeated beside it.
    UpdateFileLabel(GetActiveFrame());
}

QString CMainFrame::GetMessageText() const
{
    return m_messagePane != nullptr ? static_cast<const CMessagePane*>(m_messagePane)->FullText() : QString();
}

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    // Cascaded from the last window opened, inside the area, three quarters
    // of its size.
    // Windows opened before the main window shows count too: the files of
    // the command line open cascaded, not on one spot.
    QMdiSubWindow* last = nullptr;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (window != frame && !window->isHidden() && !window->isMinimized() && !window->isMaximized())
            last = window;
    frame->setWindowIcon(QIcon(QStringLiteral(":/icons/zorvel-doc-16.png")));
    m_mdiArea->addSubWindow(frame);
    // A file of the same name as an open one: both titles take their folders.
    CChildFrame::UpdateAllTitles(m_mdiArea);
    QSize area = m_mdiArea->viewport()->size();
    if (!m_mdiArea->isVisible())
        area = size() - QSize(0, 120);
    const QRect lastRect = last != nullptr ? last->geometry() : QRect();
    frame->setGeometry(NewWindowGeometry(QRect(QPoint(0, 0), area), last != nullptr ? &lastRect : nullptr,
                                         CascadeStep(m_mdiArea)));
    frame->show();
    m_mdiArea->setActiveSubWindow(frame);
    // While this window is hidden the area does not report the activation;
    // the document window is active all the same.
    if (m_activeView != frame->GetActiveView())
        OnSubWindowActivated(frame);
}

CChildFrame* CMainFrame::GetActiveFrame() const
{
    if (m_mdiArea == nullptr || m_activeView == nullptr)
        return nullptr;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        auto* frame = dynamic_cast<CChildFrame*>(window);
        if (frame != nullptr && frame->GetActiveView() == m_activeView)
            return frame;
    }
    return nullptr;
}

CView* CMainFrame::GetActiveView() const
{
    return m_activeView;
}

CDocument* CMainFrame::GetActiveDocument() const
{
    return m_activeView != nullptr ? m_activeView->GetDocument() : nullptr;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    auto* frame = dynamic_cast<CChildFrame*>(window);
    CView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    if (window == nullptr && !m_mdiArea->subWindowList().isEmpty()) {
        // The main window lost the focus to another program: the document
        // window stays the active one.
        return;
    }
    CView* old = m_activeView;
    if (view == old)
        return;
    if (old != nullptr)
        old->OnActivateView(false, view, old);
    m_activeView = view;
    if (view != nullptr)
        view->OnActivateView(true, view, old);
    ShowMenu(view != nullptr);
    UpdateCommandUI();
    OnUpdateFrameTitle();
}

void CMainFrame::OnViewDestroyed(CView* view)
{
    if (view == nullptr)
        return;
    if (m_activeView == view) {
        view->OnActivateView(false, nullptr, view);
        m_activeView = nullptr;
    }
    if (m_selectorView != nullptr && static_cast<CView*>(m_selectorView) == view)
        RefillModelSelector(nullptr);
    // A page drawn as a difference from the closing document goes back to
    // its ordinary images once the window is gone.
    if (m_pageCommands != nullptr)
        QTimer::singleShot(0, m_pageCommands, [commands = m_pageCommands] { commands->RedrawDifferences(); });
    if (m_mdiArea->subWindowList().size() <= 1) {
        ShowMenu(false);
        UpdateCommandUI();
        OnUpdateFrameTitle();
    }
}

void CMainFrame::OnUpdateFrameTitle()
{
    QString title = LoadResString(IDR_MAINFRAME);
    CChildFrame* frame = GetActiveFrame();
    if (frame != nullptr)
        title += QStringLiteral(" - ") + frame->windowTitle();
    m_frameTitle = title;
    setWindowTitle(title);
    UpdateFileLabel(frame);
}

void CMainFrame::UpdateFileLabel(CChildFrame* frame)
{
    if (m_fileLabel == nullptr)
        return;
    const QString path = frame != nullptr ? QDir::toNativeSeparators(frame->windowFilePath()) : QString();
    const auto* doc = frame != nullptr ? dynamic_cast<const CZorvelDoc*>(frame->GetActiveDocument()) : nullptr;
    const QString problem = doc != nullptr ? doc->GetLoadProblem() : QString();
    // At most a third of the window, cut in the middle: the message pane
    // keeps its room.
    const bool problemShown = problem.isEmpty() || GetMessageText() == problem;
    const QFontMetrics metrics(m_fileLabel->font());
    m_fileLabel->setText(metrics.elidedText(problemShown ? path : problem, Qt::ElideMiddle, width() / 3));
    m_fileLabel->setToolTip(problem.isEmpty() ? path : path + u'\n' + problem);
}

void CMainFrame::OnPageChanged(CZorvelView* view, EPageChange change)
{
    if (m_pageCommands != nullptr)
        m_pageCommands->OnPageChanged(view, change);
}

CDifferenceBase CMainFrame::DifferenceBase(const CZorvelView* view) const
{
    return m_pageCommands != nullptr ? m_pageCommands->DifferenceBase(view) : CDifferenceBase{};
}

void CMainFrame::RefillModelSelector(CZorvelView* view)
{
    if (view == m_selectorView)
        return;
    m_selector->clear();
    m_selectorView = view;
    auto* doc = view != nullptr ? dynamic_cast<CZorvelDoc*>(view->GetDocument()) : nullptr;
    if (doc == nullptr)
        return;
    const CHMMModelSet& set = doc->m_look.m_modelSet;
    const int count = set.m_models.GetSize();
    // The entries sorted by name once, equal names in file order; those
    // after the first of a name say which they are ("aa #2").
    std::vector<QString> names(static_cast<std::size_t>(count));
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        names[static_cast<std::size_t>(i)] = QString::fromStdString(set.m_models[i].m_name);
        order[static_cast<std::size_t>(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&names](int a, int b) {
        return QString::compare(names[static_cast<std::size_t>(a)], names[static_cast<std::size_t>(b)],
                                Qt::CaseInsensitive) < 0;
    });
    const std::vector<std::string> shown = ModelDisplayNames(set);
    QList<QStandardItem*> rows;
    rows.reserve(count);
    int selected = -1;
    for (int pos = 0; pos < count; ++pos) {
        const int i = order[static_cast<std::size_t>(pos)];
        // A model the file breaks in says so wherever it is chosen.
        QString text = QString::fromStdString(shown[static_cast<std::size_t>(i)]);
        if (set.m_models[i].m_damaged)
            text += QStringLiteral(" (damaged)");
        auto* item = new QStandardItem(text);
        item->setData(i, Qt::UserRole);
        item->setData(names[static_cast<std::size_t>(i)], kNameRole);
        rows.append(item);
        if (i == view->m_selModel)
            selected = pos;
    }
    // All rows in one insertion: the list and the box hear of them once.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_selector->model()))
        model->invisibleRootItem()->appendRows(rows);
    FitSelectorPopup();
    if (m_pageCommands != nullptr)
        m_pageCommands->ApplyContextFilter();
    m_selector->setCurrentIndex(selected);
    OnSelChangeModel();
}

void CMainFrame::FitSelectorPopup()
{
    // The widest name with the list's frame, margins and scroll bar, within
    // the screen; never narrower than the selector.
    QAbstractItemView* list = m_selector->view();
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int pos = 0; pos < m_selector->count(); ++pos)
        widest = std::max(widest, metrics.horizontalAdvance(m_selector->itemText(pos)));
    const int extra = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width()
        + 4 * metrics.averageCharWidth();
    int width = std::max(m_selector->width(), widest + extra);
    if (const QScreen* screen = m_selector->screen())
        width = std::min(width, screen->availableGeometry().width());
    static_cast<CModelSelector*>(m_selector)->SetPopupWidth(width);
    if (QCompleter* completer = m_selector->completer())
        completer->popup()->setMinimumWidth(width);
}

void CMainFrame::OnSelChangeModel()
{
    const int pos = m_selector->currentIndex();
    if (pos < 0)
        return;
    SetMessageText(QStringLiteral("Selected: %1").arg(m_selector->itemText(pos)));
    const int model = m_selector->itemData(pos).toInt();
    if (m_selectorView != nullptr && dynamic_cast<CZorvelDoc*>(m_selectorView->GetDocument()) != nullptr) {
        m_selectorView->SelectModel(model);
        if (m_pageCommands != nullptr)
            m_pageCommands->OnModelChosen(m_selectorView);
    }
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    if (CPageCommands::Handles(id))
        return m_pageCommands != nullptr && m_pageCommands->IsEnabled(id);
    if (IsUnhandledCommand(id) || id == ID_NEXT_PANE || id == ID_PREV_PANE)
        return false;  // nothing handles them (there are no split windows)
    if (IsViewCommand(id)) {
        const auto* view = dynamic_cast<CZorvelView*>(m_activeView.data());
        if (view != nullptr && id == ID_VIEW_STRETCH)
            return view->CanStretch();
        if (view != nullptr && id == ID_VIEW_CONDENCE)
            return view->CanCondense();
        if (view != nullptr && id == ID_VIEW_DIFFERENCE)
            return view->DifferenceAvailable();
        return view != nullptr;
    }
    if (IsDocumentCommand(id) || (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_HORZ))
        return GetActiveDocument() != nullptr;
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFileCount)
        return id - ID_FILE_MRU_FILE1 < m_commands.GetRecentFileList().Entries().size();
    return true;
}

void CMainFrame::UpdateCommandUI()
{
    for (const auto& [id, action] : m_actions)
        if (id != ID_FILE_MRU_FILE1)
            action->setEnabled(IsCommandEnabled(id));
    m_actions.at(ID_VIEW_TOOLBAR)->setChecked(m_toolBar != nullptr && m_toolBar->isVisibleTo(this));
    m_actions.at(ID_VIEW_STATUS_BAR)->setChecked(statusBar()->isVisibleTo(this));
    if (auto* view = dynamic_cast<CZorvelView*>(m_activeView.data())) {
        view->OnUpdateViewShowMeans(m_actions.at(ID_VIEW_SHOWMEANS));
        view->OnUpdateViewRangePerDimension(m_actions.at(ID_VIEW_RANGEPERDIM));
        view->OnUpdateViewDifference(m_actions.at(ID_VIEW_DIFFERENCE));
    } else {
        m_actions.at(ID_VIEW_SHOWMEANS)->setChecked(false);
        m_actions.at(ID_VIEW_RANGEPERDIM)->setChecked(false);
        m_actions.at(ID_VIEW_DIFFERENCE)->setChecked(false);
    }
    if (m_pageCommands != nullptr)
        m_pageCommands->UpdateCommandUI();
}

bool CMainFrame::OnCommand(int id)
{
    UpdateCommandUI();
    if (!IsCommandEnabled(id)) {
        if (id == ID_VIEW_STRETCH)
            ShowStretchLimit();
        return false;
    }
    bool handled = false;
    if (CPageCommands::Handles(id))
        handled = m_pageCommands->OnCommand(id);
    else if (IsViewCommand(id))
        handled = OnViewCommand(id);
    else if (OnFrameCommand(id))
        handled = true;
    else
        handled = m_commands.OnCommand(id);
    UpdateCommandUI();
    return handled;
}

bool CMainFrame::OnViewCommand(int id)
{
    auto* view = dynamic_cast<CZorvelView*>(m_activeView.data());
    if (view == nullptr)
        return false;
    switch (id) {
    case ID_EDIT_INVERTCOLORS: view->OnEditInvertColors(); break;
    case ID_VIEW_STRETCH:
        view->OnViewStretch();
        if (!view->CanStretch())
            ShowStretchLimit();
        break;
    case ID_VIEW_CONDENCE: view->OnViewCondense(); break;
    case ID_VIEW_DEFAULTSCALE: view->OnViewDefaultScale(); break;
    case ID_VIEW_SHOWMEANS: view->OnViewShowMeans(); break;
    case ID_VIEW_RANGEPERDIM: view->OnViewRangePerDimension(); break;
    case ID_VIEW_DIFFERENCE: view->OnViewDifference(); break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: view->OnFilePrint(); break;
    case ID_FILE_PRINT_PREVIEW: view->OnFilePrintPreview(); break;
    default: return false;
    }
    return true;
}

bool CMainFrame::OnFrameCommand(int id)
{
    switch (id) {
    case ID_VIEW_TOOLBAR: m_toolBar->setVisible(!m_toolBar->isVisibleTo(this)); break;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisibleTo(this)); break;
    case ID_WINDOW_CASCADE: CascadeWindows(m_mdiArea); break;
    case ID_WINDOW_TILE_HORZ: TileWindows(m_mdiArea); break;
    case ID_WINDOW_ARRANGE: ArrangeIcons(); break;
    case ID_APP_EXIT: close(); break;
    default: return false;
    }
    return true;
}

void CMainFrame::ShowStretchLimit()
{
    const auto* view = dynamic_cast<CZorvelView*>(m_activeView.data());
    if (view != nullptr && view->StretchLimit() > 0)
        SetMessageText(QStringLiteral("Stretch limit reached: %1 grid points").arg(view->StretchLimit()));
}

void CMainFrame::ArrangeIcons()
{
    // Minimised windows in a row along the bottom of the area.
    int x = 0;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        window->move(x, m_mdiArea->viewport()->height() - window->height());
        x += window->width();
    }
}

bool CMainFrame::event(QEvent* e)
{
    if (e->type() == QEvent::WindowTitleChange && !m_frameTitle.isEmpty() && windowTitle() != m_frameTitle) {
        // A maximised document window puts its own title in brackets behind
        // the main window's, which already names it: the title stays ours.
        const bool handled = QMainWindow::event(e);
        setWindowTitle(m_frameTitle);
        return handled;
    }
    if (e->type() == QEvent::StatusTip) {
        // Leaving a menu item or button brings back the idle text.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        SetMessageText(tip.isEmpty() ? LoadResString(AFX_IDS_IDLEMESSAGE) : tip);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Documents are never modified: nothing to ask before closing them.
    m_commands.SaveStdProfileSettings();
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        delete window;
    e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    activateWindow();
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            m_commands.OpenDocumentFile(url.toLocalFile());
    e->acceptProposedAction();
}
