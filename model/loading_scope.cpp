// The "load under way" mark: a per-thread count of the loads in progress.
#include "model/loading_scope.h"

namespace kuv {

namespace detail {
constinit thread_local int loadsUnderWay = 0;
} // namespace detail

using detail::loadsUnderWay;

TLoadScope::TLoadScope() { ++loadsUnderWay; }
TLoadScope::~TLoadScope() { --loadsUnderWay; }

bool IsLoadUnderWay() { return loadsUnderWay > 0; }

} // namespace kuv
