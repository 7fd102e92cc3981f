#pragma once

#include "platform/standin/standinstate.h"

#include <string>
#include <vector>

// Inside a namespace marked by a test, the pf rules in force are also made
// real there: one nftables table of the stand-in's own, rebuilt from the
// rules of every loaded anchor while pf is enabled, and removed when no
// rule is in force (pf disabled, the anchors flushed). Outside such a
// namespace nothing is done. Only the forms the stand-in accepts reach
// here: "block out on <interface>" and "pass out from any to <address>".
namespace PfEnforcement {

constexpr const char* TableName = "standin_pf";

// Brings the namespace's table in line with the state. False with a report
// on standard error when nft refuses. nft does not run when the script is
// the one it last took in this same namespace (kept in "pf.applied"), and
// only makes the table where that record says there is none.
bool apply(const StandinState& state, const std::vector<std::string>& rules);

} // namespace PfEnforcement
