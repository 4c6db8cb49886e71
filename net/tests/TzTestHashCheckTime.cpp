// The network tests check tokens with the tests' hasher (TzTestHashChecks.h):
// every check takes the same time, whatever else the machine runs, so that
// the servers' queues of checks, their order and the logon times judged
// against them do not stretch on a busy machine. The tests that judge the
// hash itself keep the real one (TzRealHashChecks).
#include "TzNetTestKit.h"
#include "TzTestHashChecks.h"

namespace {

const bool kTestHashChecks = [] {
    TzSetTestHashCheck(kTzTestHashCheck);
    return true;
}();

}  // namespace
