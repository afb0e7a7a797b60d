#pragma once

#include <string>

namespace morvane::lan {

// A stable per-computer identifier that never reveals the machine id it comes from: a keyed
// one-way hash (BLAKE2b) of the file's content, 32 hex digits. When the file cannot be read
// the host name stands in, which is still stable between runs.
std::string machineIdFrom(const std::string& machineIdFile);

// The computer name (gethostname), as `MyPcName`.
std::string localPcName();

// `MyIp`: the first IPv4 address of an up, non-loopback adapter; empty when there is none.
// Never a loopback address: host names resolve to 127.0.1.1 on Debian, which no peer can
// reach.
std::string getLocalIp();

}  // namespace morvane::lan
