// Where locale resource files are found, and that they are attached as data.
#include <gtest/gtest.h>

#include "Handles.h"
#include "LocaleResource.h"
#include "TestPaths.h"
#include "resource.h"

#include <cstdio>

using namespace quenzel::handles;

namespace {

bool HasCaption(HMODULE module) {
    char text[64] = {};
    return LoadStringA(module, IDS_CAPTION, text, sizeof text) > 0;
}

std::string LanguageFolder() {
    char name[8];
    snprintf(name, sizeof name, "%04X", GetUserDefaultUILanguage() & 0xFFFF);
    return name;
}

struct Attached {
    explicit Attached(HMODULE m) : owner(m), module(m) {}
    ModuleHandle owner;
    HMODULE module;
};

}  // namespace

TEST(AttachLocaleResDLL, FindsTheFileBesideTheModuleAsData) {
    Attached drx(AttachLocaleResDLL(GetModuleHandleA(nullptr), "quenzel.drx", 3, 0, 1));
    ASSERT_NE(drx.module, nullptr);
    EXPECT_TRUE(HasCaption(drx.module));
    // A data-file handle carries a low bit; the loader never mapped it as code.
    EXPECT_NE(reinterpret_cast<UINT_PTR>(drx.module) & 3, 0u);
    EXPECT_EQ(GetModuleHandleA("quenzel.drx"), nullptr);
    EXPECT_NE(FindResourceA(drx.module, MAKEINTRESOURCEA(IDD_CHOOSE_COMMAND), RT_DIALOG), nullptr);
}

TEST(AttachLocaleResDLL, LanguageFolderComesFirst) {
    TempFolder folder;
    // The plain file has no string table; the one in the language folder has.
    ASSERT_TRUE(CopyInto(ProgramFolder() + "tarnhold.dll", folder / "texts.drx"));
    ASSERT_TRUE(CreateDirectoryA((folder / LanguageFolder()).c_str(), nullptr));
    ASSERT_TRUE(
        CopyInto(ProgramFolder() + "quenzel.drx", folder / (LanguageFolder() + "\\texts.drx")));

    Attached localised(AttachLocaleResDLL(nullptr, (folder / "texts.drx").c_str(), 3, 0, 0));
    ASSERT_NE(localised.module, nullptr);
    EXPECT_TRUE(HasCaption(localised.module));
}

TEST(AttachLocaleResDLL, LanguageFolderBesideTheModuleComesFirst) {
    TempFolder folder;
    // A bare name is looked for beside the module it belongs to, in the
    // language folder first. The module is a resource-only copy: its load
    // runs no code.
    ASSERT_TRUE(CopyInto(ProgramFolder() + "quenzel.drx", folder / "owner.dll"));
    ASSERT_TRUE(CopyInto(ProgramFolder() + "tarnhold.dll", folder / "texts.drx"));
    ASSERT_TRUE(CreateDirectoryA((folder / LanguageFolder()).c_str(), nullptr));
    ASSERT_TRUE(
        CopyInto(ProgramFolder() + "quenzel.drx", folder / (LanguageFolder() + "\\texts.drx")));
    const ModuleHandle owner(LoadLibraryA((folder / "owner.dll").c_str()));
    ASSERT_TRUE(owner);

    for (int own : {1, 0}) {
        Attached localised(AttachLocaleResDLL(owner.get(), "texts.drx", 3, 0, own));
        ASSERT_NE(localised.module, nullptr) << "own " << own;
        EXPECT_TRUE(HasCaption(localised.module)) << "own " << own;
    }
}

TEST(AttachLocaleResDLL, PlainFileWhenNoLanguageFolder) {
    TempFolder folder;
    ASSERT_TRUE(CopyInto(ProgramFolder() + "quenzel.drx", folder / "texts.drx"));
    Attached plain(AttachLocaleResDLL(nullptr, (folder / "texts.drx").c_str(), 3, 0, 0));
    ASSERT_NE(plain.module, nullptr);
    EXPECT_TRUE(HasCaption(plain.module));
}

TEST(AttachLocaleResDLL, BareNameFallsBackToTheNormalSearch) {
    // tarnhold.dll is not beside this module, but in the program's folder.
    const ModuleHandle module(
        LoadLibraryA((ProgramFolder() + "control-variants\\none\\control.dll").c_str()));
    ASSERT_TRUE(module);
    Attached found(AttachLocaleResDLL(module.get(), "tarnhold.dll", 3, 0, 0));
    EXPECT_NE(found.module, nullptr);
    // The module's own file is only ever taken from beside it.
    Attached own(AttachLocaleResDLL(module.get(), "tarnhold.dll", 3, 0, 1));
    EXPECT_EQ(own.module, nullptr);
}

TEST(AttachLocaleResDLL, FailuresGiveNull) {
    TempFolder folder;
    FILE* text = fopen((folder / "notpe.drx").c_str(), "wb");
    ASSERT_NE(text, nullptr);
    fputs("this is not a portable executable", text);
    fclose(text);

    struct Case {
        const char* label;
        std::string name;
    } cases[] = {
        {"empty name", ""},
        {"missing bare name", "no-such-file.drx"},
        {"missing file in a folder", folder / "no-such-file.drx"},
        // A name with a folder is never searched for elsewhere.
        {"folder given, file only beside the program", folder / "quenzel.drx"},
        {"not a PE file", folder / "notpe.drx"},
        {"folder without a file name", folder.Path()},
    };
    for (const Case& c : cases) {
        Attached attached(AttachLocaleResDLL(GetModuleHandleA(nullptr), c.name.c_str(), 3, 0, 0));
        EXPECT_EQ(attached.module, nullptr) << c.label;
    }
    EXPECT_EQ(AttachLocaleResDLL(GetModuleHandleA(nullptr), nullptr, 3, 0, 0), nullptr);
}
