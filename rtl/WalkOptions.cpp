/*
 * Fills in a search's options, either with the tuning limits as ceilings or with every mechanism
 * off.
 */
#include "rtl/WalkOptions.h"

#include "rtl/internal/Tuning.h"

namespace rtl {

TWalkOptions::TWalkOptions()
    : Listers(tuning::MostListers),
      FilesSearchedAhead(true),
      SecondListingReused(true),
      OpenedByWholePath(true),
      Rings(tuning::MostRings),
      WideReads(true),
      ScannerHelpers(tuning::MostScannerHelpers) {}

TWalkOptions TWalkOptions::Simple() {
  // The copy starts with everything on, so a mechanism added later stays on unless cleared here.
  TWalkOptions options;
  options.Listers = 0;
  options.FilesSearchedAhead = false;
  options.SecondListingReused = false;
  options.OpenedByWholePath = false;
  options.Rings = 0;
  options.WideReads = false;
  options.ScannerHelpers = 0;
  return options;
}

}  // namespace rtl
