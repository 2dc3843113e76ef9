/*
 * Holds the context filter and the type-to-find proxy. MatchesContextFilter decides for one name;
 * filterAcceptsRow applies it to each source row's plain name, and lessThan moves the entries
 * whose shown text holds the typed string in exact case ahead of the rest. SetTyped re-sorts and
 * SetContextFilter re-filters, each only when its string really changes.
 */
#include "app/ModelFilter.h"

#include <QRegularExpression>

bool MatchesContextFilter(const QString& name, const QString& filter)
{
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty())
        return true;
    if (wanted.contains(QLatin1Char('*')) || wanted.contains(QLatin1Char('?'))) {
        // * any run of characters, ? any one; '/' is a character like any other.
        QString regex;
        for (const QChar c : wanted)
            regex += c == u'*' ? QStringLiteral(".*") : c == u'?' ? QStringLiteral(".") : QRegularExpression::escape(c);
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(regex),
                                         QRegularExpression::DotMatchesEverythingOption);
        return pattern.match(name).hasMatch();
    }
    // The centre phone: after the left context's '-', before the right
    // context's '+'.
    const qsizetype minus = name.indexOf(QLatin1Char('-'));
    // For "a-i+b": minus is 1 and start is 2, plus is 3, so the centre is "i". For "sil", neither
    // sign is found and the whole name is compared.
    const qsizetype start = minus < 0 ? 0 : minus + 1;
    const qsizetype plus = name.indexOf(QLatin1Char('+'), start);
    const qsizetype end = plus < 0 ? name.size() : plus;
    return QStringView(name).mid(start, end - start) == wanted;
}

CModelFinderModel::CModelFinderModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorting on column 0 makes the proxy order its rows with lessThan.
    sort(0);
}

void CModelFinderModel::SetTyped(const QString& typed)
{
    if (typed == m_typed)
        return;
    m_typed = typed;
    // The whole proxy is invalidated, not just the filter, because typed text changes the order
    // and not which rows pass.
    invalidate();
}

void CModelFinderModel::SetContextFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

bool CModelFinderModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return MatchesContextFilter(index.data(kModelNameRole).toString(), m_filter);
}

bool CModelFinderModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto exact = [this](const QModelIndex& index) {
        // This tests the entry's shown text, while the filter tests the plain name role.
        return !m_typed.isEmpty() && index.data().toString().contains(m_typed, Qt::CaseSensitive);
    };
    const bool leftExact = exact(left);
    if (leftExact != exact(right))
        return leftExact;
    // Ties keep the source order, so each part stays in the list's order. With nothing typed,
    // every pair ties.
    return left.row() < right.row();
}
