// The numbers that tune the engine, each with the measurement or the reason that set it. Whether
// a mechanism runs at all is the search's TWalkOptions; how hard it runs, how long a thread spins
// or waits, and how much it may hold, is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rtl::tuning {

using namespace std::chrono_literals;

// --- Hand-over of synchronised calls between the worker and the main thread ---

// How long a worker spins for its call to come back before it sleeps; a main thread that serves
// calls back to back answers well within it.
constexpr std::chrono::microseconds CallSpin = 50us;
// How long the main thread looks for a first call before it blocks: long enough to catch a worker
// that hands over calls back to back, short enough to cost an idle program nothing.
constexpr std::chrono::microseconds FirstCallSpin = 50us;
// How long it looks for the next call once it has served one. A worker that lists a directory or
// reads a few cached files between two calls comes back within it; waking a main thread that has
// gone to sleep costs that worker ten times a call's own round trip, some twenty microseconds.
// Longer gaps (a worker that waits for the disk) would keep a processor busy for a saving that
// no longer counts.
constexpr std::chrono::microseconds FollowOnSpin = 200us;
// A main thread waiting for a thread to end wakes at least this often to look at it again.
constexpr std::chrono::milliseconds WaitForRound = 100ms;
// A spinner yields between looks past this, so that on a machine with more runnable threads than
// cores it lets the thread that it waits for run; and from then on this often: a thread inside
// a system call cannot see the condition.
constexpr std::chrono::microseconds PureSpin = 4us;
constexpr std::chrono::microseconds YieldEvery = 16us;

// --- Ending: no one waits long for a thread that a file system holds in the kernel ---

// How long Start waits for the earlier worker, once asked to stop, before it leaves it to end by
// itself: a worker that can end sees the stop within milliseconds, one in a kernel call that
// never returns would freeze the window.
constexpr std::chrono::milliseconds StoppedWorkerWait = 200ms;
// How long the process waits at its end for the workers it still has.
constexpr std::chrono::milliseconds WorkersAtExit = 500ms;
// How long a worker waits at the end of its search for its helpers to return: a helper that is
// not stuck in the kernel returns within microseconds, even on a loaded machine within this.
constexpr std::chrono::milliseconds HelperGrace = 500ms;
// How often a worker that waits for a helper looks at its own stop, and how often a paused
// helper looks whether the pause has ended.
constexpr std::chrono::milliseconds StopLookEvery = 1ms;
constexpr std::chrono::milliseconds PausedLookEvery = 10ms;

// The worker's stack: the walk recurses once per level, some hundreds of bytes each (measured:
// about 350 in a release build, several times that with sanitizers), and the path limit allows
// 2 048 levels at most. A standard thread's stack follows the process's stack limit, which may
// be as low as 512 KiB; this is reserved whatever the limit, and only what is used is committed.
constexpr std::size_t WorkerStack = std::size_t{8} << 20;

// --- Listing ahead of the walk ---

// Three listing threads keep ahead of a walk that only matches names; more would take
// processors from the readers of a content search. Four or six were no faster on 8 and 15
// processors (1.01-1.11 and 0.96-1.11 of three, name search of the medium and many-dirs trees)
// and cost a tenth to a third more processor time: the walk itself is the bound there.
constexpr std::size_t MostListers = 3;
// The walk and the main thread that serves its calls each keep a processor busy: listing on
// those only takes turns with them (a name search on two processors was a sixth slower).
constexpr std::size_t KeptBusy = 2;
// Listings held ahead of the walk at most, each with its directory open; as many again may be
// open for the listings still to come, and as many of the walk's own directories may wait for the
// listers to close them. Fewer than the fewest are not worth the threads.
constexpr std::size_t MostHeldAhead = 64;
constexpr std::size_t FewestHeldAhead = 4;
// Of the descriptors free when a search starts, those that the walk keeps for itself (its
// listings, the file it reads, its rings), and the share of the rest that listing ahead may use:
// each listing held ahead may have its parent open and wait to be closed too.
constexpr std::size_t WalksOwnDescriptors = 32;
constexpr std::size_t DescriptorsPerHeldListing = 3;
// Of a directory with more subdirectories, only the first ones are listed ahead; the walk lists
// the others itself, and then again has those below them listed ahead. Only the listings held
// ahead cost descriptors; a node waiting its turn is a name (/usr/share/doc holds a thousand).
constexpr std::size_t MostListedBelow = 4096;
// A listing takes some tens of microseconds: the walk waits that long for one under way before
// it sleeps.
constexpr std::chrono::microseconds SpinForListing = 100us;
// The listers' lock is held some microseconds at a time by the walk and every lister; one that
// finds it taken tries again this long before it sleeps, since a sleeper is woken through the
// kernel, tens of microseconds on a virtual machine.
constexpr std::chrono::microseconds SpinForListersLock = 20us;
// Listing keeps the walk going; searching files ahead only saves it some work. So once the walk
// has caught up with the listers, they list this many directories without searching their files
// to get ahead again: a single lister fell behind searching them all, and a content search on
// three processors was a tenth slower.
constexpr std::size_t ListedToGetAhead = 8;
// How many entries of a directory are looked through between two looks at the search's stop.
constexpr std::size_t EntriesBetweenStopLooks = 4096;
// How much of a directory the kernel is asked for at a time.
constexpr std::size_t ListingChunkBytes = 64 * 1024;
// File systems keep times in steps (FAT's are two seconds, others the kernel's clock tick): an
// entry changed within a step before it was read may change again and keep its times. A local
// file system that keeps nanoseconds steps by the kernel's coarse clock, a few milliseconds; any
// other gets seconds. Only a tree changed this recently is read by the walk itself.
constexpr std::chrono::milliseconds SettledAfter = 3000ms;
constexpr std::chrono::milliseconds FineSettledAfter = 50ms;

// --- Files searched ahead by the listers ---

// Files up to this size are searched ahead; the walk reads longer ones itself, one after the
// other. Past the batch's 64 KiB, since that left the walk copying most of a tree of libraries
// and programs while the listers were a quarter busy (/usr on 15 processors: 0.97 -> 0.85 s).
constexpr int64_t MostBytesOfAFileAhead = int64_t{1} << 20;
// A lister holds its directory back from the walk until its files are scanned, or the walk waits
// for it: past this much of a directory, the walk's own batch reads the rest instead.
constexpr std::size_t MostFilesOfADirectoryAhead = 64;
constexpr int64_t MostBytesOfADirectoryAhead = int64_t{4} << 20;

// --- Batches of small files on submission rings ---

// Files of a listing read in one batch, and the largest read whole in it: a batch costs one
// call to the kernel where reading them one by one costs four per file.
constexpr std::size_t BatchCapacity = 32;
constexpr std::size_t WholeUpTo = std::size_t{64} << 10;
// Past four rings, a batch of a directory's files gains little more: the walk itself, which lists
// one directory after another, takes the rest of the time.
constexpr std::size_t MostRings = 4;
// A reading thread that has fallen asleep between batches is woken only for a batch of this many
// files or more: for fewer, waking it takes longer than the reading it would share.
constexpr std::size_t WakeReaderFor = 4;
// A reader waits for the next batch while the walk lists a directory, which takes some tens of
// microseconds; a fetch takes about as long. Spinning that long saves falling asleep between
// batches, and then the thread sleeps, so that a paused or finished walk costs nothing.
constexpr std::chrono::microseconds SpinForBatch = 50us;
constexpr std::chrono::microseconds SpinForFetch = 200us;
// A batch still under way after this waits for something other than a page cache or a disk: a
// device that took a listed file's place after the listing, or a file system that hangs. What is
// left is cancelled, and those files are read the usual way; a disk this slow loses no more than
// the batch. Cancelling is asked again this often until nothing is left under way.
constexpr std::chrono::milliseconds CancelBatchAfter = 1000ms;
// A signal now and then interrupts a ring's wait (a profiler's timer does a hundred times a
// second); this many interruptions in a row with nothing completed mean that the host refuses the
// wait, and the ring is given up for reading file by file.
constexpr unsigned RingInterruptionsAtMost = 64;
constexpr std::chrono::milliseconds RecancelEvery = 10ms;

// --- Large files ---

// From this size on a file is read in windows wider than chunks: one call to the kernel brings
// what eight chunks would, and a window still fits in a processor's second-level cache, where it
// is scanned right after it was copied.
constexpr int64_t WideFrom = int64_t{1} << 20;
constexpr int64_t WideWindow = int64_t{256} << 10;
// From this size on, helper threads read and scan some of the windows beside the worker: copying
// out of the page cache is what takes the time, which several processors do side by side, while
// the threads cost tens of microseconds to make. Past three, the file's pages come no faster.
constexpr int64_t SharedFrom = int64_t{16} << 20;
constexpr std::size_t MostScannerHelpers = 3;
// A wider read-ahead by the kernel pays for a file this long; for a short one the advice would
// cost more than it saves.
constexpr int64_t SequentialAdviceFrom = int64_t{1} << 20;

// --- Priorities and the host's answers ---

// A thread that others follow in priority is asked for its level after a change made in this
// process, and every this many calls for one from outside (renice): asking costs as much as a
// tenth of what a listing handed over or a small batch does.
constexpr std::size_t FollowPriorityEvery = 16;
// How often an open that the kernel refused while a rename anywhere might have let a ".." climb
// out of the drive is tried again: renames without end would hold the walk.
constexpr int OpenAttemptsWhileRenamed = 16;

}  // namespace rtl::tuning
