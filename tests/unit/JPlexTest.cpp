/*
 * Checks that blocks are pushed onto the front of the caller's chain, that FreeDataChain accepts
 * both a chain and null, and that a failed Create leaves the chain null.
 */
#include <gtest/gtest.h>

#include "GUserText.h"
#include "JPlex.h"

TEST(JPlex, BlocksAreLinkedAtTheFrontOfTheChain) {
    JPlex* chain = nullptr;
    JPlex* first = JPlex::Create(chain, 10, 48);
    JPlex* second = JPlex::Create(chain, 10, 48);
    EXPECT_EQ(chain, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->next, nullptr);
    // The elements follow the block's link word.
    EXPECT_EQ(static_cast<BYTE*>(first->data()), reinterpret_cast<BYTE*>(first) + sizeof(JPlex*));
    memset(second->data(), 0xAB, 10 * 48);
    JPlex::FreeDataChain(chain);
    JPlex::FreeDataChain(nullptr);
}

TEST(JPlex, ImpossibleSizeThrowsMemoryException) {
    JPlex* chain = nullptr;
    // 0x40000000 elements of 64 bytes make 2^36 bytes, more than a 32-bit size can hold.
    EXPECT_THROW(JPlex::Create(chain, 0x40000000u, 64), GMemoryException);
    EXPECT_EQ(chain, nullptr);
}
