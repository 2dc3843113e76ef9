/*
 * Tells apart models that share a name by numbering them in file order, and finds models by name
 * and occurrence or by a state's pdf id. NameOccurrence rescans the models before index on each
 * call, while ModelDisplayNames counts every name in one hash-map pass; both give the same " #k"
 * suffixes.
 */
#include "analysis/ModelNames.h"

#include "model/HMMModel.h"

#include <string_view>
#include <unordered_map>

int NameOccurrence(const CHMMModelSet& set, int index)
{
    const CArray<CHMMModel>& models = set.m_models;
    if (index < 0 || index >= models.GetSize())
        return 0;
    // Starts at 1 for the model itself; with names a, b, a, index 2 counts one earlier match,
    // giving 2 and so "a #2".
    int occurrence = 1;
    for (int i = 0; i < index; ++i)
        occurrence += models[i].m_name == models[index].m_name ? 1 : 0;
    return occurrence;
}

std::string ModelDisplayName(const CHMMModelSet& set, int index)
{
    const int occurrence = NameOccurrence(set, index);
    if (occurrence == 0)
        return std::string();
    const std::string& name = set.m_models[index].m_name;
    return occurrence == 1 ? name : name + " #" + std::to_string(occurrence);
}

std::vector<std::string> ModelDisplayNames(const CHMMModelSet& set)
{
    const CArray<CHMMModel>& models = set.m_models;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(models.GetSize()));
    // The views point into the models' own names, which the loop does not change.
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(static_cast<std::size_t>(models.GetSize()));
    for (const CHMMModel& model : models) {
        const int occurrence = ++seen[model.m_name];
        names.push_back(occurrence == 1 ? model.m_name : model.m_name + " #" + std::to_string(occurrence));
    }
    return names;
}

int FindModelByName(const CHMMModelSet& set, const std::string& name, int occurrence)
{
    const CArray<CHMMModel>& models = set.m_models;
    int first = -1;
    int seen = 0;
    for (int i = 0; i < models.GetSize(); ++i) {
        if (models[i].m_name != name)
            continue;
        if (first < 0)
            first = i;
        if (++seen == occurrence)
            return i;
    }
    // Reached when fewer than occurrence models match, or occurrence is 0 or below; the first
    // match is returned, or -1 when there is none.
    return first;
}

int FindModelByPdf(const CHMMModelSet& set, int pdf)
{
    if (pdf < 0)
        return -1;
    // Models and then states are scanned in order, so the first model holding pdf wins.
    for (int i = 0; i < set.m_models.GetSize(); ++i)
        for (const CHMMState& state : set.m_models[i].m_states)
            if (state.m_pdf == pdf)
                return i;
    return -1;
}
