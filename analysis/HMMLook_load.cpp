/*
 * Loads definitions into the model set, optionally after macros files read into the same set in
 * turn, and names a failing macros file in the stop reason.
 */
#include "analysis/HMMLook.h"

int CHMMLook::LoadDefinitions(const char* path)
{
    const int result = m_modelSet.ReadDefinitions(path, &m_lastLoad);
    if (result == 0)
        m_curModel = 0;
    return result;
}

int CHMMLook::LoadDefinitions(const std::vector<std::string>& macros, const char* path)
{
    for (const std::string& file : macros) {
        const int result = m_modelSet.ReadDefinitions(file.c_str(), &m_lastLoad);
        if (result != 0) {
            m_lastLoad.reason = "macros file " + file + ": " + m_lastLoad.reason;
            return result;
        }
    }
    // Reading the definitions through the one-file overload means m_curModel becomes 0 only when
    // every file read with 0.
    return LoadDefinitions(path);
}
