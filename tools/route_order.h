#pragma once
// The order in which routes are listed: by their leading letters, then by number, then by
// what follows ("1" < "4" < "34" < "34E" < "35" < "C1" < "C2" < "C10" < "CT1").
#include <string_view>

namespace pack {

// True when route `a` is listed before route `b`.
bool route_before(std::string_view a, std::string_view b);

}  // namespace pack
