/*
 * Turns command-line text into values: ParseInt accepts only a whole decimal int in range,
 * OptionValue matches an option written "name=VALUE" or "name VALUE" and then advances the
 * caller's index, and FindModel tries an index, then a model name, then "pdf N".
 */
#include "Args.h"

#include "analysis/ModelNames.h"
#include "model/HMMModel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

bool ParseInt(const char* text, int* value)
{
    if (text == nullptr || *text == '\0')
        return false;
    // errno is cleared first so a leftover value is not mistaken for strtol's out-of-range report.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

const char* OptionValue(int argc, char** argv, int* i, const char* name)
{
    const std::size_t len = std::strlen(name);
    if (std::strncmp(argv[*i], name, len) != 0)
        return nullptr;
    if (argv[*i][len] == '=')
        return argv[*i] + len + 1;
    // A longer argument that only starts with name, such as "--gridx" for "--grid", is not this
    // option.
    if (argv[*i][len] != '\0')
        return nullptr;
    return *i + 1 < argc ? argv[++*i] : "";
}

int FindModel(const CHMMModelSet& set, const char* text)
{
    int index = 0;
    if (ParseInt(text, &index))
        return index >= 0 && index < set.m_models.GetSize() ? index : -1;
    for (int i = 0; i < set.m_models.GetSize(); ++i)
        if (set.m_models[i].m_name == text)
            return i;
    // "pdf 17": the first model with a state that shows that pdf (Kaldi).
    if (std::strncmp(text, "pdf ", 4) == 0 && ParseInt(text + 4, &index))
        return FindModelByPdf(set, index);
    return -1;
}
