#include "heap_policy.h"

#include <malloc.h>

namespace hrz {

void KeepFreedHeap() {
  // The top of the heap is given back only once 64 MiB lie free there, and each growth takes
  // 16 MiB more than asked, so a window's worth of churn stays in the process.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

}  // namespace hrz
