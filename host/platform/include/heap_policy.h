// How the desktop client's process keeps the memory it frees.
#pragma once

namespace hrz {

// Keeps freed heap for the next allocations instead of handing it back to the system page
// by page: opening and closing a window or a query's temporary tables frees and takes the
// same few megabytes again, and every page given back costs a fault when it is taken again.
// Call once, first thing in main.
void KeepFreedHeap();

}  // namespace hrz
