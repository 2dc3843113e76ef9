/*
 * Keeps a growing list of file problems in a tree widget. Add appends a row and rewrites the
 * heading with the count, and ShowIfAny reveals the window only when rows exist. Dismissing the
 * window through done clears the rows, so the next problems start a fresh list.
 */
#include "app/LoadNotice.h"

#include "app/ZorvelDoc.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

CLoadNotice::CLoadNotice(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("loadNotice"));
    setWindowTitle(QStringLiteral("Files not read"));
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_heading = new QLabel(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Reason")});
    // The File and Line columns fit their text; the Reason column is sized only when the window is
    // shown.
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(720, 220);
}

void CLoadNotice::Add(const CLoadProblem& problem)
{
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, QDir::toNativeSeparators(problem.m_path));
    // A line of 0 or less means the problem has no line, and the cell stays empty.
    item->setText(1, problem.m_line > 0 ? QString::number(problem.m_line) : QString());
    item->setText(2, problem.m_reason);
    item->setToolTip(0, item->text(0));
    item->setToolTip(2, problem.m_reason);
    const int count = m_list->topLevelItemCount();
    // The heading counts every row so far, so a second Add turns the singular text into "These 2
    // files ...".
    m_heading->setText(count == 1 ? QStringLiteral("This file could not be opened or read completely:")
                                  : QStringLiteral("These %1 files could not be opened or read completely:")
                                        .arg(count));
}

void CLoadNotice::ShowIfAny()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    // Sized here rather than on each Add, so the column fits all rows in one pass.
    m_list->resizeColumnToContents(2);
    show();
    raise();
}

QList<QStringList> CLoadNotice::Entries() const
{
    QList<QStringList> entries;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        entries.append({item->text(0), item->text(1), item->text(2)});
    }
    return entries;
}

void CLoadNotice::done(int result)
{
    // Dismissed: the problems shown are forgotten.
    m_list->clear();
    QDialog::done(result);
}
