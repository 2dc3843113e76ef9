// Finding models in large sets by name: the context filter of the model bar
// and the order in which type-to-find offers names.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Role of a selector entry's plain model name (its text may add " #2").
constexpr int kModelNameRole = Qt::UserRole + 1;

// Whether model name passes filter (blank: every name). A filter with * or
// ? is a pattern for the whole name ("*-i+*": every triphone with centre
// phone i); any other filter is a centre phone: the name's part between its
// left context ("a-") and its right context ("+b"), which for a name without
// context is the whole name. Case counts, as in the model set.
bool MatchesContextFilter(const QString& name, const QString& filter);

// The entries of a model list (a selector's model) as type-to-find offers
// them: only those that pass the context filter; the names that hold the
// typed text in its exact case first, the others (which hold it in another
// case) after them, each part in the list's order.
class CModelFinderModel : public QSortFilterProxyModel {
public:
    explicit CModelFinderModel(QObject* parent = nullptr);

    void SetTyped(const QString& typed);
    void SetContextFilter(const QString& filter);
    const QString& ContextFilter() const { return m_filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_typed;
    QString m_filter;
};
