// The threads handed to ReleaseThreadLater, kept until they have ended. Used only inside the
// host layer: ServeSynchronized reclaims the ended ones.
#pragma once

namespace rtl {

// Destroys the released threads that have ended. Call it on the main thread.
void ReclaimEndedThreads();

}  // namespace rtl
