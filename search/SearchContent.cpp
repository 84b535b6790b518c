#include "search/KvnFind.h"

#include "rtl/FileReader.h"
#include "search/ContentScan.h"
#include "search/FileContent.h"

namespace search {

void TFindThread::SearchContent() {
  rtl::TFileReader file;
  if (!file.OpenEntry(FFileInfo, FDirectory)) return;
  // The full size: the record's 32-bit size would skip files of 2 GiB and more, and search larger
  // ones only over their size modulo 4 GiB.
  if (FFileInfo.FullSize() < FTextLen) return;
  const bool found = FileHoldsText(file, FFileInfo.FullSize(), *FScanner, FReadBuffer,
                                   [this] { return CheckTerminated(); });
  // Closed before the report, so that the file is not held open while a handler runs.
  file.Close();
  if (found) DoFileFound();
}

}  // namespace search
