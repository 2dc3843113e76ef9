// A minimal document / view layer on Qt Widgets: documents own nothing of the
// views but know them; views know their document; a template makes a
// document with its frame and first view.
#pragma once

#include "platform/core/WriteGuard.h"
#include "platform/gdi/Gdi.h"

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <vector>

class CDocument;
class CDocTemplate;
class QMdiSubWindow;
class QPrinter;

// What a print job tells the view's printing hooks.
struct CPrintInfo {
    QPrinter* m_printer = nullptr;  // the printer (or preview) the pages go to
    bool m_preview = false;         // the job feeds the print preview
    int m_minPage = 1;              // first page to print
    int m_maxPage = 1;              // last page to print
    int m_curPage = 1;              // page being printed now
    CRect m_rectDraw;               // printable area of the page, device pixels
};

// The view base: a scroll area whose viewport shows the document.
class CView : public QAbstractScrollArea {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    // The document this view shows; nullptr before it is attached.
    CDocument* GetDocument() const { return m_pDocument; }

    // Draws the view's content into dc.
    virtual void OnDraw(CDC* dc) = 0;
    // Called once after the view is attached to its document.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    // The document changed: the default invalidates the whole client area.
    virtual void OnUpdate(CView* sender, long hint, void* hintObject);
    // Activation of the view inside the main window (activate: gained); the
    // default gives the activated view the keyboard focus.
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);
    // Printing hooks. OnPreparePrinting: true when printing may go on (the
    // default runs DoPreparePrinting). OnBeginPrinting and OnEndPrinting
    // bracket the pages. OnPrint draws one page; the default calls OnDraw.
    virtual bool OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);

    // File > Print: the print dialog (through its seam), then the pages on
    // the chosen printer. Nothing when the dialog is cancelled.
    void OnFilePrint();
    // File > Print Preview: the preview (through its seam) of the pages.
    void OnFilePrintPreview();
    // Prints the pages onto printer without any dialog; false when the
    // printer cannot be painted on.
    bool PrintTo(QPrinter* printer);

    // Invalidates the whole client area (the viewport).
    void Invalidate();

protected:
    // The print dialog for a print job (true: go on); a preview needs none.
    bool DoPreparePrinting(CPrintInfo* info);

private:
    // Begins, prints and ends the pages of info on printer.
    bool PrintPages(QPrinter* printer, CPrintInfo* info);

    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

// The program's printer: the one that Print Setup configures and that
// printing starts from. Made on first use, lives to the end of the program.
QPrinter& AfxGetPrinter();

// The source files (GetSourcePath) of every document that exists now, each once.
QStringList OpenSourcePaths();
// Why path may not be written as kind, for the user (the file named by its
// full path); empty when it may. The one rule of platform/core/WriteGuard.h,
// with the source files of the open documents as the files in use.
QString WriteRefusalText(const QString& path, EWriteKind kind);
// The file printer writes when it prints to a file (a PDF); empty when it
// prints on paper or only feeds a preview.
QString PrintOutputFile(const QPrinter& printer);

// A document: its title, path, modified flag and the views that show it.
class CDocument {
public:
    CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    virtual ~CDocument();

    // New document: the default clears the contents and the modified flag.
    virtual bool OnNewDocument();
    // Opens a document file: reads it through Serialize; false (with the
    // framework's message through the message seam) when it cannot be read.
    virtual bool OnOpenDocument(const QString& path);
    // Saves through Serialize; false when the file cannot be written.
    virtual bool OnSaveDocument(const QString& path);
    // Reads (loading) or writes the document's data; the default does nothing.
    virtual void Serialize(class QIODevice& file, bool storing);
    // Empties the document's data; the default does nothing.
    virtual void DeleteContents() {}

    // Calls OnUpdate of every view but sender.
    void UpdateAllViews(CView* sender, long hint = 0, void* hintObject = nullptr);
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }

    // The file the document's contents were read from when that is not the
    // document file itself; its windows are named after it first. The
    // default: none (empty).
    virtual QString GetSourcePath() const { return {}; }

    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    const QString& GetPathName() const { return m_pathName; }
    void SetPathName(const QString& path) { m_pathName = path; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    CDocTemplate* m_pDocTemplate = nullptr;

private:
    std::vector<CView*> m_views;
    QString m_title;
    QString m_pathName;
    bool m_modified = false;
};
