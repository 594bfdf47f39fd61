// The result of an inspection: three parallel pooled lists (ProgIDs, command
// flags, CLSIDs) whose element i, counted from the head, describes one class.
#pragma once

#include <windows.h>

#include "JPlex.h"

namespace quenzel {

// Doubly linked list whose nodes are carved from JPlex blocks; nothing is
// freed node by node, RemoveAll releases the whole block chain.
template <class T>
class PooledList {
public:
    struct Node {
        Node* next;
        Node* previous;
        T value;
    };

    explicit PooledList(UINT blockSize) : m_blockSize(blockSize) {}
    ~PooledList() { RemoveAll(); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    Node* Head() const { return m_head; }
    Node* Tail() const { return m_tail; }
    int Count() const { return m_count; }

    // Throws GMemoryException when a new block cannot be had.
    Node* AddHead(const T& value) {
        if (!m_free) {
            JPlex* block = JPlex::Create(m_blocks, m_blockSize, sizeof(Node));
            Node* nodes = static_cast<Node*>(block->data());
            // Pushed from the last to the first, so the first is handed out first.
            for (UINT i = m_blockSize; i-- > 0;) {
                nodes[i].next = m_free;
                m_free = &nodes[i];
            }
        }
        Node* node = m_free;
        m_free = node->next;
        node->previous = nullptr;
        node->next = m_head;
        ++m_count;
        ZeroMemory(&node->value, sizeof node->value);
        node->value = value;
        if (m_head)
            m_head->previous = node;
        else
            m_tail = node;
        m_head = node;
        return node;
    }

    // Takes the head back onto the free chain.
    void RemoveHead() {
        Node* node = m_head;
        if (!node)
            return;
        m_head = node->next;
        if (m_head)
            m_head->previous = nullptr;
        else
            m_tail = nullptr;
        --m_count;
        node->next = m_free;
        m_free = node;
    }

    void RemoveAll() {
        m_head = m_tail = m_free = nullptr;
        m_count = 0;
        JPlex::FreeDataChain(m_blocks);
        m_blocks = nullptr;
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    Node* m_free = nullptr;
    JPlex* m_blocks = nullptr;
    UINT m_blockSize;
};

constexpr UINT CatalogBlockSize = 10;
constexpr int CatalogProgIdSize = 40;

struct CatalogProgId {
    char text[CatalogProgIdSize];
};

using ProgIdList = PooledList<CatalogProgId>;
using FlagList = PooledList<DWORD>;
using ClassList = PooledList<GUID>;

// The record the callers keep: the ProgID the user picks, then the three
// lists. Members go in reverse order, so the class list is emptied first,
// then the flags, then the ProgIDs.
struct CommandCatalog {
    char selection[CatalogProgIdSize] = {};
    ProgIdList progIds{CatalogBlockSize};
    FlagList flags{CatalogBlockSize};
    ClassList classIds{CatalogBlockSize};

    // Calls visit(progId, flags, classId) for each class, from the head,
    // until it returns false: the three lists are walked in step here, and
    // nowhere else.
    template <class Visit>
    void ForEachEntry(Visit&& visit) const {
        const ProgIdList::Node* progId = progIds.Head();
        const FlagList::Node* flag = flags.Head();
        const ClassList::Node* classId = classIds.Head();
        for (; progId && flag && classId;
             progId = progId->next, flag = flag->next, classId = classId->next)
            if (!visit(progId->value, flag->value, classId->value))
                return;
    }
};

// Adds one class at the head of the three lists; a ProgID of 40 or more ANSI
// characters adds nothing. progId null is an empty ProgID. Throws
// GMemoryException, with the three lists as they were.
void AddCatalogEntry(CommandCatalog& catalog, const OLECHAR* progId, DWORD flags,
                     const GUID& classId);

}  // namespace quenzel
