// The numbers that tune the engine's speed, each with the measurement that set it. Whether a
// mechanism runs at all is the search's TWalkOptions; how hard it runs is decided here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rtl::tuning {

// Three listing threads keep ahead of a walk that only matches names; more would take
// processors from the readers of a content search.
constexpr std::size_t MostListers = 3;

// How many listings the walk holds open for their subdirectories at most, whatever the depth:
// below that, a directory is opened by its path from the drive's root, which costs a look-up per
// component.
constexpr std::size_t HeldLevels = 16;

// Past four rings, a batch of a directory's files gains little more: the walk itself, which lists
// one directory after another, takes the rest of the time.
constexpr std::size_t MostRings = 4;

// Threads beside the worker that scan windows of one large file: mapping its pages is the
// kernel's work, which several processors do side by side; past three, the file's pages come no
// faster.
constexpr std::size_t MostScannerHelpers = 3;

// File systems keep times in steps (FAT's are two seconds, others the kernel's clock tick): an
// entry changed within a step before it was read may change again and keep its times.
constexpr std::chrono::milliseconds SettledAfter{3000};

// From this size on a file is scanned where the page cache holds it, in windows mapped one at a
// time, rather than copied chunk by chunk: the copy would cost more than the scan.
constexpr int64_t MappedFrom = int64_t{1} << 20;
constexpr int64_t MappedWindow = int64_t{4} << 20;

// From this size on, helper threads scan some of the windows beside the worker: each window waits
// for the kernel to map its pages, which several processors do side by side, while the threads
// cost tens of microseconds to make.
constexpr int64_t SharedFrom = int64_t{16} << 20;

}  // namespace rtl::tuning
