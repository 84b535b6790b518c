// The listers claim the first pending node in the walk's order from links kept through the
// nodes: checked against a look through the whole sequence after every change of a long run of
// insertions (in front, or after any node, as a lister puts the subdirectories it found), claims
// and removals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtl/posix/PendingNodes.h"

namespace {

using rtl::posix::TPendingNodes;
using rtl::posix::TSequence;
using rtl::posix::TStage;

bool IsPending(const rtl::posix::TNode& Node) {
  return Node.Stage.load() == TStage::Pending;
}

std::vector<std::string> PendingBySequence(const TSequence& Sequence) {
  std::vector<std::string> names;
  for (const rtl::posix::TNode& node : Sequence)
    if (IsPending(node)) names.push_back(node.Name);
  return names;
}

std::vector<std::string> PendingByLinks(const TSequence& Sequence, const TPendingNodes& Pending) {
  std::vector<std::string> names;
  for (TSequence::const_iterator at = Pending.First(); at != Sequence.end(); at = at->PendingNext)
    names.push_back(at->Name);
  return names;
}

TEST(PendingNodes, FollowTheSequenceThroughInsertionsClaimsAndRemovals) {
  TSequence sequence;
  TPendingNodes pending(sequence);
  std::mt19937 random(7);
  int made = 0;
  const auto at = [&](std::size_t Index) {
    TSequence::iterator place = sequence.begin();
    std::advance(place, static_cast<long>(std::min(Index, sequence.size())));
    return place;
  };
  for (int step = 0; step < 3000; ++step) {
    const unsigned action = random() % 4;
    if (action <= 1 || sequence.empty()) {
      TSequence run;
      for (unsigned count = random() % 4 + 1; count > 0; --count)
        run.emplace_back().Name = std::to_string(made++);
      const TSequence::iterator place = at(random() % (sequence.size() + 1));
      TSequence::iterator next = place;
      while (next != sequence.end() && !IsPending(*next)) ++next;
      const TSequence::iterator first = run.begin();
      sequence.splice(place, run);
      pending.LinkBefore(next, first, place);
    } else if (action == 2) {
      const TSequence::iterator first = pending.First();
      if (first == sequence.end()) continue;
      pending.Unlink(first);
      first->Stage.store(TStage::Listing);
    } else {
      const TSequence::iterator node = at(random() % sequence.size());
      if (IsPending(*node)) pending.Unlink(node);
      sequence.erase(node);
    }
    ASSERT_EQ(PendingByLinks(sequence, pending), PendingBySequence(sequence)) << "step " << step;
  }
}

}  // namespace
