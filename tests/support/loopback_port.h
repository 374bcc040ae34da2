// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loopback ports for the test servers. A port that was merely free a moment
// ago is no promise: two test programs run side by side may both be handed
// it, and a port in the kernel's ephemeral range may become the local end
// of some other program's outgoing connection while a server is down (a
// broker killed and started again on its port). So a port is taken from
// below the ephemeral range, and reserved for the life of this process by
// a lock on a file named after it that every test program honours.
namespace testsupport {

// A TCP port on 127.0.0.1 that nothing listens on now, outside the
// ephemeral range, that no other test program has reserved. 0 when none
// could be found.
int FreeLoopbackPort();

}  // namespace testsupport
