// Block allocator for pooled lists: each block holds a link to the next block
// of its chain, followed by room for count elements.
#pragma once

#include <windows.h>

struct JPlex {
    JPlex* next;

    void* data() { return this + 1; }

    // Allocates a block, links it at the front of chain and returns it.
    // Throws GMemoryException when the heap refuses.
    static JPlex* Create(JPlex*& chain, UINT count, UINT size);
    // Frees the chain starting at first; null does nothing.
    static void FreeDataChain(JPlex* first);
};
