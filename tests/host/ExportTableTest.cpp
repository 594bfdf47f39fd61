// The built file itself: a PE32 image for i386 (PE32+ for x86-64 in the 64-bit
// build) whose export table holds the nine functions by name at their
// ordinals, undecorated, and nothing else, and which needs no DLL but the
// system's (tarnhold.dll is delay-loaded). The test program is of the same kind.
#include <gtest/gtest.h>

#include "HostLibrary.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace {

// Works on the bytes as they lie on disk, not on a loaded module, so each address in the headers
// must go through At. Valid must hold before the other methods are used, since they read the
// headers without checking.
class PeFile {
public:
    explicit PeFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The size is tested first, so the DOS header is not read from an empty or tiny buffer; a file
    // that cannot be opened ends up here as empty.
    bool Valid() const { return m_bytes.size() > 0x400 && Dos().e_magic == IMAGE_DOS_SIGNATURE; }
    // IMAGE_NT_HEADERS has the layout of the test program's own pointer size, which is why the
    // library must be of the same kind.
    const IMAGE_NT_HEADERS& Nt() const {
        return *reinterpret_cast<const IMAGE_NT_HEADERS*>(&m_bytes[Dos().e_lfanew]);
    }
    // File offset of a relative virtual address.
    const BYTE* At(DWORD rva) const {
        const IMAGE_NT_HEADERS& nt = Nt();
        // The section table directly follows the optional header, whose size differs between the
        // two kinds and is therefore taken from the file.
        auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const BYTE*>(&nt.OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader);
        // Takes the offset within the section and adds it to the section's place in the file: with
        // VirtualAddress 0x2000 and PointerToRawData 0x600, address 0x2010 is found at 0x610. An
        // address in no section, such as the 0 of an absent directory, gives null.
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i, ++section)
            if (rva >= section->VirtualAddress &&
                rva < section->VirtualAddress +
                          std::max(section->Misc.VirtualSize, section->SizeOfRawData))
                return reinterpret_cast<const BYTE*>(
                    &m_bytes[rva - section->VirtualAddress + section->PointerToRawData]);
        return nullptr;
    }
    std::map<std::string, WORD> Exports() const {
        std::map<std::string, WORD> exports;
        const IMAGE_DATA_DIRECTORY& dir =
            Nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(At(dir.VirtualAddress));
        if (!table)
            return exports;
        auto* names = reinterpret_cast<const DWORD*>(At(table->AddressOfNames));
        auto* ordinals = reinterpret_cast<const WORD*>(At(table->AddressOfNameOrdinals));
        // The two arrays run in parallel: entry i of the second is the function's index for name
        // i, counted from 0. Adding Base gives the public ordinal, so index 4 with Base 1 is
        // ordinal 5.
        for (DWORD i = 0; i < table->NumberOfNames; ++i)
            exports[reinterpret_cast<const char*>(At(names[i]))] =
                static_cast<WORD>(ordinals[i] + table->Base);
        return exports;
    }
    // Counts the address table, which also has entries for functions without a name, so it catches
    // what Exports cannot list.
    DWORD ExportedFunctionCount() const {
        const IMAGE_DATA_DIRECTORY& dir =
            Nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(At(dir.VirtualAddress));
        return table ? table->NumberOfFunctions : 0;
    }
    std::set<std::string> ImportedDlls() const {
        std::set<std::string> dlls;
        const IMAGE_DATA_DIRECTORY& dir =
            Nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The table ends with a descriptor whose Name is 0. Delay-loaded DLLs are kept in another
        // directory and do not appear here.
        for (auto* import =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(At(dir.VirtualAddress));
             import && import->Name; ++import) {
            std::string name = reinterpret_cast<const char*>(At(import->Name));
            // DLL names are not case-sensitive on Windows, so they are lowered to match the test's
            // list.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            dlls.insert(name);
        }
        return dlls;
    }

private:
    const IMAGE_DOS_HEADER& Dos() const {
        return *reinterpret_cast<const IMAGE_DOS_HEADER*>(m_bytes.data());
    }
    std::vector<char> m_bytes;
};

}  // namespace

TEST(ExportTable, NineFunctionsByNameAtTheirOrdinals) {
    PeFile file(LibraryPath());
    ASSERT_TRUE(file.Valid());
    const bool x64 = sizeof(void*) == 8;
    EXPECT_EQ(file.Nt().FileHeader.Machine,
              x64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(file.Nt().OptionalHeader.Magic,
              x64 ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(file.Nt().FileHeader.Characteristics & IMAGE_FILE_DLL);

    // The list macro expands to one name and ordinal pair for each export. Comparing whole maps
    // finds a missing, extra or decorated name as well as a moved ordinal.
    const std::map<std::string, WORD> expected = {
#define QUENZEL_NAME_AND_ORDINAL(name, ordinal, type) {#name, ordinal},
        QUENZEL_EXPORT_LIST(QUENZEL_NAME_AND_ORDINAL)
#undef QUENZEL_NAME_AND_ORDINAL
    };
    EXPECT_EQ(file.Exports(), expected);
    EXPECT_EQ(file.ExportedFunctionCount(), 9u);
}

TEST(ExportTable, NeedsOnlySystemDlls) {
    PeFile file(LibraryPath());
    ASSERT_TRUE(file.Valid());
    // tarnhold.dll is left out on purpose of the check: if it were linked as an ordinary import,
    // the test would fail.
    const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",  "advapi32.dll", "ole32.dll", "oleaut32.dll",
        "comdlg32.dll", "version.dll", "msvcrt.dll",   "gdi32.dll", "shell32.dll"};
    for (const std::string& dll : file.ImportedDlls())
        EXPECT_TRUE(system.count(dll)) << dll << " is not a system DLL";
}

TEST(ExportTable, EveryExportIsFoundByName) {
    HostLibrary library;
    ASSERT_TRUE(library);
// Checks the member of each export in turn; the loop after it asks the loaded module again by
// ordinal alone, 1 to 9.
#define QUENZEL_FOUND_BY_NAME(name, ordinal, type) EXPECT_TRUE(library.name) << #name;
    QUENZEL_EXPORT_LIST(QUENZEL_FOUND_BY_NAME)
#undef QUENZEL_FOUND_BY_NAME
    for (WORD ordinal = 1; ordinal <= 9; ++ordinal)
        EXPECT_NE(GetProcAddress(library.module, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
}
