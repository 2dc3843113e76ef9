#include "analysis/HMMLook.h"

int CHMMLook::LoadDefinitions(const char* path)
{
    const int result = m_modelSet.ReadDefinitions(path, &m_lastLoad);
    if (result == 0)
        m_curModel = 0;
    return result;
}
