// The nodes of the listers' sequence that no lister has taken on yet, linked through the nodes
// themselves in the sequence's order, so that a lister claims the first of them without looking
// through those held ahead of it under the listers' lock (on a tree of small directories, a
// dozen or more nodes a claim, each a cache line that another thread wrote last). The links are
// places in the sequence, its end standing for none; nodes are linked while they are in it.
#pragma once

#include "rtl/posix/ListingNode.h"

namespace rtl::posix {

class TPendingNodes {
 public:
  explicit TPendingNodes(TSequence& Sequence)
      : FNone(Sequence.end()), FFirst(FNone), FLast(FNone) {}

  // The sequence's end when none is pending.
  TSequence::iterator First() const { return FFirst; }

  // Links the new nodes from First up to Last, which the sequence holds now, in front of Next:
  // the first pending node after them, or the end.
  void LinkBefore(TSequence::iterator Next, TSequence::iterator First, TSequence::iterator Last) {
    if (First == Last) return;
    TSequence::iterator before = Next != FNone ? Next->PendingPrev : FLast;
    for (TSequence::iterator node = First; node != Last; ++node) {
      node->PendingPrev = before;
      (before != FNone ? before->PendingNext : FFirst) = node;
      before = node;
    }
    before->PendingNext = Next;
    (Next != FNone ? Next->PendingPrev : FLast) = before;
  }

  // Once Node is no longer pending: claimed, or about to leave the sequence.
  void Unlink(TSequence::iterator Node) {
    (Node->PendingPrev != FNone ? Node->PendingPrev->PendingNext : FFirst) = Node->PendingNext;
    (Node->PendingNext != FNone ? Node->PendingNext->PendingPrev : FLast) = Node->PendingPrev;
  }

 private:
  const TSequence::iterator FNone;
  TSequence::iterator FFirst;
  TSequence::iterator FLast;
};

}  // namespace rtl::posix
