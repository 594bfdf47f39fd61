#include "Generators.h"

#include "TestBits.h"

#include <cstdlib>
#include <functional>

namespace {
// Base 0 lets strtoul read decimal, 0x hexadecimal and leading-zero octal, so "010" gives 8. A
// text that is no number gives 0, the same as an unset variable.
unsigned BaseSeed() {
    const char* text = getenv("QUENZEL_HARDENING_SEED");
    return text ? static_cast<unsigned>(strtoul(text, nullptr, 0)) : 0u;
}
}  // namespace

// m_engine is seeded from m_seed, which works because the class declares m_seed first. With a base
// seed of 0 the XOR leaves the hash of the name unchanged.
Random::Random(const std::string& stream)
    : m_seed(static_cast<unsigned>(std::hash<std::string>()(stream)) ^ BaseSeed()),
      m_engine(m_seed) {}

std::string Random::LongRun() {
    // Most lengths lie just below, on and just above 40, 50 and 260, where an off-by-one in a size
    // check shows.
    static const size_t lengths[] = {39, 40, 41, 49, 50, 51, 259, 260, 261, 1023, 1024, 2047, 2048};
    static const char characters[] = {'a', ' ', '"', '\\', '.', '{', '\xE9', '9'};
    return std::string(lengths[Below(sizeof lengths / sizeof lengths[0])],
                       characters[Below(sizeof characters)]);
}

std::string Random::Word(size_t maxLength, bool letters) {
    // The 52 letters must stay in front, as Below(52) picks from them alone. The other branch uses
    // sizeof minus 1, that is 65 characters, to leave out the terminator.
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    // The length is 1 to maxLength. Even a maxLength of 0 gives one character, since Below(0) is
    // 0.
    const size_t length = 1 + Below(maxLength);
    std::string word;
    for (size_t i = 0; i < length; ++i)
        word += letters ? alphabet[Below(52)] : alphabet[Below(sizeof alphabet - 1)];
    return word;
}

std::string Random::NumberText() {
    // 2147483647 and -2147483648 are the ends of the signed 32-bit range, and 99999999999 fits no
    // 32-bit type.
    static const char* const numbers[] = {"0",    "1",  "12",         "-5",          "+7",
                                          " 12 ", "00", "2147483647", "-2147483648", "99999999999",
                                          "1.5",  "  ", "--1",        "%d"};
    return Pick(numbers);
}

std::string Random::Bytes(size_t length) {
    std::string bytes;
    // 1 + Below(255) leaves out the null byte, which would end the text early when it is passed as
    // a C string.
    for (size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(1 + Below(255));
    return bytes;
}

std::string Random::Piece() {
    switch (Below(14)) {
    case 0:
    case 1:
        return "\"";
    case 2:
        return std::string(1 + Below(3), ' ');
    case 3: {
        static const char* const spaces[] = {"\t", "\r\n", "\v", "\f", " \t ", "\xA0"};
        return Pick(spaces);
    }
    case 4:
        return "{";
    case 5:
        return "}";
    case 6:
        return "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000" + std::to_string(10 + Below(90)) +
               "}";
    case 7:
        return Word(12, false);
    case 8:
        return Word(6, true) + "." + Word(8, true);
    case 9: {
        static const char* const high[] = {"\x80", "\x81", "\x8D", "\x9F", "\xA0",
                                           "\xE9", "\xFF", "\x93", "\x94", "\x82\x5C"};
        return Pick(high);
    }
    case 10:
        return Chance(30) ? LongRun() : Word(4, false);
    case 11: {
        static const char* const paths[] = {"C:\\",
                                            "\\\\server\\share\\",
                                            ".\\",
                                            "..\\",
                                            "C:\\nowhere\\m.dll",
                                            "m.dll",
                                            "x.tlb",
                                            ":",
                                            "*?"};
        return Pick(paths);
    }
    case 12:
        return ";";
    default:
        return Bytes(1 + Below(4));
    }
}

std::string Random::ReferenceText(size_t maxPieces) {
    std::string text;
    // The + 1 makes maxPieces itself possible; 0 is possible too and gives an empty text.
    const size_t pieces = Below(maxPieces + 1);
    for (size_t i = 0; i < pieces; ++i)
        text += Piece();
    return text;
}

std::string Random::ReferenceWithTail() {
    // Pieces without quotes, put around the two quotes the reference needs.
    auto unquoted = [this](size_t maxPieces) {
        std::string text;
        const size_t pieces = Below(maxPieces + 1);
        for (size_t i = 0; i < pieces; ++i) {
            // The finished piece is searched because Bytes and LongRun can produce quotes as well.
            // A piece with a quote is dropped and not replaced, so fewer than the drawn number may
            // remain.
            std::string piece = Piece();
            if (piece.find('"') == std::string::npos)
                text += piece;
        }
        return text;
    };
    std::string text = Chance(20) ? std::string(Below(3), ' ') : "";
    if (Chance(40))
        text += "\"";
    text += Chance(90) ? unquoted(3) : "";
    // Word gives at least one character and its alphabet has no quote, so the tail is not empty
    // even when both unquoted calls around it return nothing. The shortest results look like "a"b.
    text += "\"" + unquoted(3) + "\"" + unquoted(2) + Word(6, false) + unquoted(2);
    if (Chance(30))
        text += "\"";
    if (Chance(10))
        text += unquoted(2) + "\"" + unquoted(2);
    return text;
}

std::string Random::ColourText() {
    auto component = [this]() -> std::string {
        static const char* const parts[] = {"0", "255", "300", "-1",  " 12 ",        "",     "  ",
                                            "x", "1e3", "+5",  "256", "99999999999", "0x10", "\t7"};
        return Pick(parts);
    };
    switch (Below(6)) {
    case 0:
    case 1: {
        static const char* const heads[] = {"rgb(", "RGB(", " rgb(", "Rgb( ", "xrgb(", "rgb(("};
        std::string text = Pick(heads);
        // Zero to four components cover too few and too many. Each brings its own separator, so
        // rgb(0,255,0) arises when the third draws ")" and the closing one below is not added.
        const size_t count = Below(5);
        for (size_t i = 0; i < count; ++i)
            text += component() + (Chance(80) ? "," : ")");
        if (Chance(50))
            text += ")";
        return text;
    }
    case 2: {
        static const char* const hex[] = {
            "ff", "FF00", "0x10", "0X1f", "ffffffff", "fffffffe", "7fffffff", "100000000",
            "0",  "  ff", "zz",   "-1",   "ff ",      "x",        "0x",       "  "};
        return Pick(hex);
    }
    case 3:
        return Word(8, false);
    case 4:
        return Bytes(1 + Below(8));
    default:
        return Chance(50) ? LongRun() : "";
    }
}

// The number shown is the mixed seed of the stream, not the value of the variable.
std::string SeedNote(const Random& random, size_t caseIndex) {
    return "case " + std::to_string(caseIndex) + " of stream seed " +
           std::to_string(random.Seed()) + " (set QUENZEL_HARDENING_SEED to vary)";
}
