/*
 * Allocates and frees the chained blocks from the process heap.
 */
#include "JPlex.h"

#include "GUserText.h"

JPlex* JPlex::Create(JPlex*& chain, UINT count, UINT size) {
    // The 64-bit product cannot wrap: 65536 elements of 65536 bytes exceed the limit instead of
    // becoming 0.
    const unsigned long long bytes = sizeof(JPlex) + 1ull * count * size;
    if (bytes > 0x7FFFFFFF)
        throw GMemoryException();
    auto* block = static_cast<JPlex*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(bytes)));
    if (!block)
        throw GMemoryException();
    block->next = chain;
    chain = block;
    return block;
}

void JPlex::FreeDataChain(JPlex* first) {
    while (first) {
        // The link lies inside the block, so it is read before the block goes.
        JPlex* next = first->next;
        HeapFree(GetProcessHeap(), 0, first);
        first = next;
    }
}
