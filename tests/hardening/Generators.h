// Seeded generators of hostile texts. Every test draws from its own Random,
// seeded from the test's name and QUENZEL_HARDENING_SEED (0 unless set), so a
// failing case is reproduced by running the same test with the same seed.
#pragma once

#include <random>
#include <string>

class Random {
public:
    explicit Random(const std::string& stream);
    unsigned Seed() const { return m_seed; }
    // 0 .. count - 1
    size_t Below(size_t count) { return count ? m_engine() % count : 0; }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

    // Bytes a reference is made of: letters, digits, dots, quotes, white
    // space, braces, backslashes, bytes above 0x7F, and now and then a long run.
    std::string ReferenceText(size_t maxPieces = 8);
    // A reference that holds two quote characters after its optional opening
    // one and a tail that is not empty.
    std::string ReferenceWithTail();
    // One piece of a reference.
    std::string Piece();
    // A run of one character, of a length around the buffer sizes.
    std::string LongRun();
    // A colour field: rgb( forms with odd components, hexadecimal texts, junk.
    std::string ColourText();
    // A text without separators, letters only when letters is true.
    std::string Word(size_t maxLength, bool letters);
    // A number as a record field writes it: signs, spaces, zero, large.
    std::string NumberText();
    // Any bytes 0x01..0xFF.
    std::string Bytes(size_t length);

private:
    unsigned m_seed;
    std::mt19937 m_engine;
};

// The seed a test reports on failure.
std::string SeedNote(const Random& random, size_t caseIndex);
