// Checks a password against a stored Argon2id string in memory the calling thread keeps
// between checks. Mapping and faulting a hash's 64 MiB afresh for every check, as a one-off
// hash does, costs about as much again as the hash itself on a virtual machine; a kept region
// (on huge pages where the system gives them) halves a logon's processor time.
#pragma once

#include <string>

namespace hrzsrv {

// True when plain matches encoded, a "$argon2id$v=19$m=...,t=...,p=...$salt$hash" string
// with base64 fields unpadded. A string of any other form, or asking for more than 1 GiB,
// never matches.
bool CheckArgon2id(const std::string& encoded, const std::string& plain);

// Gives back the memory this thread keeps for checks; the next check maps it again.
void ReleaseArgon2CheckMemory();

}  // namespace hrzsrv
