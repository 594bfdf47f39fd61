// What the built files say to the Windows loader, read from the files
// themselves: quenzel.dll (as built, and stripped as it is shipped) asks for
// address-space randomisation and no-execute data and does not deny
// structured exceptions, and its fault guard's handler is one the system takes
// (on x64 the guard's unwind entry names it; on 32 bits a SafeSEH table, where
// the linker builds one, lists it). Every test program carries an asInvoker
// manifest.
#include <gtest/gtest.h>

#include "Handles.h"
#include "TestPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

constexpr bool Is64 = sizeof(void*) == 8;
// x64 names carry no decoration; i686 C names a leading underscore.
const char* const GuardFunction = Is64 ? "quenzel_guarded_call" : "_quenzel_guarded_call";
const char* const GuardHandler = "quenzel_guard_handler";
const char* const GuardResume = "quenzel_guard_resume";
constexpr BYTE UnwindHasHandler = 1;  // UNW_FLAG_EHANDLER

// A PE file read whole, its parts found by RVA through the section table.
class PeFile {
public:
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return;
        const auto* signature = At<DWORD>(dos->e_lfanew);
        m_file = At<IMAGE_FILE_HEADER>(dos->e_lfanew + 4);
        if (!signature || *signature != IMAGE_NT_SIGNATURE || !m_file)
            return;
        m_optional = dos->e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER);
        const size_t sections = m_optional + m_file->SizeOfOptionalHeader;
        for (WORD i = 0; i < m_file->NumberOfSections; ++i)
            if (const auto* section =
                    At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER)))
                m_sections.push_back(*section);
    }

    bool Valid() const { return m_file && Optional(); }
    WORD Machine() const { return m_file->Machine; }
    const IMAGE_OPTIONAL_HEADER* Optional() const { return At<IMAGE_OPTIONAL_HEADER>(m_optional); }
    IMAGE_DATA_DIRECTORY Directory(int index) const {
        const IMAGE_OPTIONAL_HEADER* optional = Optional();
        if (static_cast<DWORD>(index) >= optional->NumberOfRvaAndSizes)
            return {};
        return optional->DataDirectory[index];
    }

    // The bytes at rva, when size of them lie in the file; else null.
    template <class T>
    const T* AtRva(DWORD rva, size_t size = sizeof(T)) const {
        for (const IMAGE_SECTION_HEADER& section : m_sections)
            if (rva >= section.VirtualAddress &&
                rva - section.VirtualAddress + size <= section.SizeOfRawData)
                return At<T>(section.PointerToRawData + (rva - section.VirtualAddress), size);
        return nullptr;
    }

    // The RVA of a symbol of the COFF symbol table (a stripped file has
    // none); 0 when it is not there.
    DWORD SymbolRva(const std::string& name) const {
        const DWORD count = m_file->NumberOfSymbols;
        const size_t table = m_file->PointerToSymbolTable;
        const size_t strings = table + static_cast<size_t>(count) * IMAGE_SIZEOF_SYMBOL;
        for (DWORD i = 0; table && i < count; ++i) {
            const auto* symbol =
                At<IMAGE_SYMBOL>(table + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
            if (!symbol)
                return 0;
            std::string symbolName;
            if (symbol->N.Name.Short) {
                symbolName.assign(reinterpret_cast<const char*>(symbol->N.ShortName),
                                  strnlen(reinterpret_cast<const char*>(symbol->N.ShortName), 8));
            } else if (const char* text = At<char>(strings + symbol->N.Name.Long, 1)) {
                symbolName.assign(text,
                                  strnlen(text, m_bytes.size() - (strings + symbol->N.Name.Long)));
            }
            const SHORT section = symbol->SectionNumber;
            if (symbolName == name && section > 0 &&
                static_cast<size_t>(section) <= m_sections.size())
                return m_sections[section - 1].VirtualAddress + symbol->Value;
            i += symbol->NumberOfAuxSymbols;
        }
        return 0;
    }

private:
    template <class T>
    const T* At(size_t offset, size_t size = sizeof(T)) const {
        if (offset > m_bytes.size() || m_bytes.size() - offset < size)
            return nullptr;
        return reinterpret_cast<const T*>(m_bytes.data() + offset);
    }

    std::vector<char> m_bytes;
    const IMAGE_FILE_HEADER* m_file = nullptr;
    size_t m_optional = 0;
    std::vector<IMAGE_SECTION_HEADER> m_sections;
};

std::string Built() { return ProgramFolder() + "quenzel.dll"; }
std::string Shipped() { return ProgramFolder() + "fixtures\\benchmark\\shipped\\quenzel.dll"; }

struct Guard {
    DWORD function = 0;
    DWORD handler = 0;
    DWORD resume = 0;
};

// Where the guard lies, from the built file's symbols (the shipped file is
// the same image without them).
Guard GuardOfTheBuiltLibrary() {
    const PeFile built(Built());
    if (!built.Valid())
        return {};
    return {built.SymbolRva(GuardFunction), built.SymbolRva(GuardHandler),
            built.SymbolRva(GuardResume)};
}

// The handler that x64 unwind information names for the function at rva, or
// 0 when its entry or handler is missing.
DWORD UnwindHandler(const PeFile& file, DWORD rva, DWORD& end) {
    const IMAGE_DATA_DIRECTORY exceptions = file.Directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION);
    struct RuntimeFunction {
        DWORD begin;
        DWORD end;
        DWORD unwind;
    };
    for (DWORD at = 0; at + sizeof(RuntimeFunction) <= exceptions.Size;
         at += sizeof(RuntimeFunction)) {
        const auto* entry = file.AtRva<RuntimeFunction>(exceptions.VirtualAddress + at);
        if (!entry || entry->begin != rva)
            continue;
        end = entry->end;
        // UNWIND_INFO: version and flags, prologue size, code count, frame;
        // then the codes, padded to an even count, then the handler's RVA.
        const auto* info = file.AtRva<BYTE>(entry->unwind, 4);
        if (!info || !((info[0] >> 3) & UnwindHasHandler))
            return 0;
        const DWORD codes = (info[2] + 1u) & ~1u;
        const auto* handler = file.AtRva<DWORD>(entry->unwind + 4 + codes * 2);
        return handler ? *handler : 0;
    }
    return 0;
}

// The handlers of a 32-bit image's SafeSEH table; found false when it has none.
std::vector<DWORD> SafeSehHandlers(const PeFile& file, bool& found) {
    found = false;
    std::vector<DWORD> handlers;
    const IMAGE_DATA_DIRECTORY config = file.Directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    const auto* load = file.AtRva<IMAGE_LOAD_CONFIG_DIRECTORY32>(
        config.VirtualAddress, offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount) + 4);
    if (!config.VirtualAddress || !load ||
        load->Size < offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount) + 4 ||
        !load->SEHandlerTable)
        return handlers;
    found = true;
    // The table lies inside the image: its distance from the base fits 32 bits.
    const DWORD table = static_cast<DWORD>(load->SEHandlerTable - file.Optional()->ImageBase);
    for (DWORD i = 0; i < load->SEHandlerCount; ++i)
        if (const auto* rva = file.AtRva<DWORD>(table + i * 4))
            handlers.push_back(*rva);
    return handlers;
}

}  // namespace

TEST(ImageHeaders, TheLibraryTakesRandomBasesNoExecuteDataAndStructuredExceptions) {
    for (const std::string& path : {Built(), Shipped()}) {
        SCOPED_TRACE(path);
        const PeFile file(path);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(file.Machine(), Is64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
        const WORD characteristics = file.Optional()->DllCharacteristics;
        EXPECT_TRUE(characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
        EXPECT_TRUE(characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
        // With NO_SEH the system would never call the guard's handler.
        EXPECT_FALSE(characteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH);
        // Relocations, which a random base needs.
        EXPECT_NE(file.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size, 0u);
    }
}

TEST(ImageHeaders, TheGuardsHandlerIsOneTheSystemTakes) {
    const Guard guard = GuardOfTheBuiltLibrary();
    ASSERT_NE(guard.function, 0u) << GuardFunction << " is not in the built file's symbols";
    ASSERT_NE(guard.handler, 0u) << GuardHandler << " is not in the built file's symbols";
    for (const std::string& path : {Built(), Shipped()}) {
        SCOPED_TRACE(path);
        const PeFile file(path);
        ASSERT_TRUE(file.Valid());
        if (Is64) {
            DWORD end = 0;
            EXPECT_EQ(UnwindHandler(file, guard.function, end), guard.handler)
                << "the guard's unwind entry names no handler, or another";
            // The resume label lies inside the function the entry covers.
            EXPECT_GT(end, guard.resume);
            EXPECT_GT(guard.resume, guard.function);
        } else {
            bool hasTable = false;
            const std::vector<DWORD> handlers = SafeSehHandlers(file, hasTable);
            RecordProperty("SafeSehTable", hasTable ? "present" : "none");
            // Without a table the loader takes any handler of the image.
            if (hasTable) {
                EXPECT_NE(std::find(handlers.begin(), handlers.end(), guard.handler),
                          handlers.end())
                    << "the SafeSEH table leaves out the guard's handler";
            }
        }
    }
}

// No elevation asked for and no registry virtualisation: a write the rights
// refuse fails where the test can say so.
TEST(TestPrograms, CarryAnAsInvokerManifest) {
    std::vector<std::string> programs;
    for (const std::string& folder : {ProgramFolder(), ProgramFolder() + "..\\bin-bare\\"}) {
        WIN32_FIND_DATAA found;
        const FileSearch search(FindFirstFileA((folder + "*_tests.exe").c_str(), &found));
        if (!search)
            continue;
        do
            programs.push_back(folder + found.cFileName);
        while (FindNextFileA(search.get(), &found));
    }
    programs.push_back(ProgramFolder() + "quenzel-benchmark.exe");
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    ASSERT_NE(std::find_if(programs.begin(), programs.end(),
                           [&](const std::string& p) { return _stricmp(p.c_str(), self) == 0; }),
              programs.end())
        << self;
    for (const std::string& program : programs) {
        const ModuleHandle module(LoadLibraryExA(
            program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(module) << program;
        HRSRC resource = FindResourceA(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        ASSERT_NE(resource, nullptr) << program << ": no manifest, resource 1 of RT_MANIFEST";
        const auto* text =
            static_cast<const char*>(LockResource(LoadResource(module.get(), resource)));
        ASSERT_NE(text, nullptr) << program;
        const std::string manifest(text, SizeofResource(module.get(), resource));
        EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << program;
    }
}
