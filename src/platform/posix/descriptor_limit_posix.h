#pragma once
// The process's limit on open descriptors (RLIMIT_NOFILE), raised once at start-up so that the
// HTTP service's connections and the program's own files never compete for a small default.
//
// The soft limit is raised towards the hard one, never lowered, and never past FD_SETSIZE:
// libmosquitto's loop waits on its socket with select(), which cannot take a descriptor
// numbered FD_SETSIZE or more. Everything else waits with poll or epoll. A system that refuses
// (getrlimit or setrlimit fails) keeps the limit it had; the HTTP service sizes itself to the
// limit it finds.

namespace tolvek {

void raiseDescriptorLimit();

}  // namespace tolvek
