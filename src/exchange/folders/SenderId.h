#pragma once
// This installation's sender id: `[Settings] ID_SRC` of the program INI, drawn once (a random
// integer 1..1978773390) when an export first needs it and written back, the same from then on.
// A stored value that is not such a number is drawn anew.

#include "core/admin/ParamsPB.h"

namespace tarvo::exchange {

inline constexpr int kMaxSenderId = 1978773390;

int SenderId(core::TParamsPB& params);

}  // namespace tarvo::exchange
