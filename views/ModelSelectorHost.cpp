/*
 * Holds a single process-wide host pointer; each call to SetModelSelectorHost replaces it, and it
 * is nullptr until the first call.
 */
#include "views/ModelSelectorHost.h"

namespace {

CModelSelectorHost* g_selectorHost = nullptr;

}  // namespace

void SetModelSelectorHost(CModelSelectorHost* host)
{
    g_selectorHost = host;
}

CModelSelectorHost* GetModelSelectorHost()
{
    return g_selectorHost;
}
