#pragma once
// The forwarding HostFs that the test doubles derive from.

#include "platform/forwarding_host_fs.h"

namespace ver4::testing {

using ver4::ForwardingHostFs;

}  // namespace ver4::testing
