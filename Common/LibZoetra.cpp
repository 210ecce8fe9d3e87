#include "Common/LibZoetra.h"

#include <atomic>

namespace {
std::atomic<IZoetra*> g_libZoetra{nullptr};
}  // namespace

void InitLibZoetra(IZoetra* manager) { g_libZoetra.store(manager); }

IZoetra* GetLibZoetra() { return g_libZoetra.load(); }
