// How the Windows save puts a new weight file in the old one's place: ReplaceFileA over an
// existing file, MoveFileExA where that fails in a way a move can mend and for a new file,
// and the old file's access rules (its DACL) kept either way.
//
// Wine keeps a file's DACL only as far as Unix permission bits hold it (Everyone's rights are
// the bits of "others") and its ReplaceFile keeps none of it; the save copies the old rules
// onto the new file itself, which is what these tests can show under Wine. That ReplaceFile
// also keeps the owner and the integrity label shows only on Windows.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <aclapi.h>
#include <sddl.h>

#include "base/failure.h"
#include "platform/text_files.h"
#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/text_files_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

using Names = std::vector<std::string>;

// What the stand-ins below were asked, in order, and how ReplaceFileA is to fail (0: as the
// system's does).
thread_local std::vector<std::string> callsMade;
thread_local DWORD replaceFailure = 0;

BOOL WINAPI recordedReplaceFile(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags,
                                LPVOID exclude, LPVOID reserved) {
    callsMade.push_back("ReplaceFileA");
    if (replaceFailure != 0) {
        ::SetLastError(replaceFailure);
        return FALSE;
    }
    return ::ReplaceFileA(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI recordedMoveFile(LPCSTR from, LPCSTR to, DWORD flags) {
    callsMade.push_back("MoveFileExA");
    return ::MoveFileExA(from, to, flags);
}

// Saves with ReplaceFileA failing with `failure` (0: not failing), and records the calls.
std::vector<std::string> saveRecorded(const std::string& path, std::string_view bytes,
                                      DWORD failure) {
    callsMade.clear();
    replaceFailure = failure;
    replaceFileContentWith({.replaceFile = recordedReplaceFile, .moveFile = recordedMoveFile},
                           kNoBusyFileWait, path, bytes);
    return callsMade;
}

// The file's DACL as text (SDDL), read back through a handle with GetSecurityInfo.
std::string accessRulesOf(const std::string& path) {
    const UniqueHandle file(::CreateFileA(path.c_str(), READ_CONTROL,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.valid()) << path << ": " << ::GetLastError();
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, &rules, nullptr, &descriptor);
    EXPECT_EQ(error, 0u) << "GetSecurityInfo " << path;
    if (error != 0) {
        return {};
    }
    LPSTR text = nullptr;
    EXPECT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    std::string rulesText = text != nullptr ? text : "";
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return rulesText;
}

// Sets the DACL written as SDDL `rules` on the file, as an administrator's icacls grant does.
void setAccessRules(const std::string& path, const char* rules) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(rules, SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    const DWORD error =
        ::SetNamedSecurityInfoA(const_cast<LPSTR>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    ASSERT_EQ(error, 0u) << "SetNamedSecurityInfoA " << path;
}

// Every user may modify the file: the rule the setup grants the Users group, in the form Wine
// keeps (Everyone, full access).
constexpr const char* kEveryoneMayWrite = "D:(A;;FA;;;WD)";

// The weight file whose rules let every user write it keeps them through a save, whether
// ReplaceFileA put the new file in place or a move did after ReplaceFileA failed.
TEST(FileReplacementWin32, ReplacedFileKeepsItsAccessRules) {
    const struct {
        const char* what;
        DWORD replaceFailure;
    } ways[] = {
        {"ReplaceFileA", 0},
        {"MoveFileExA after ReplaceFileA left the new file aside",
         ERROR_UNABLE_TO_MOVE_REPLACEMENT},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        const std::string plain = folder.file("plain.txt");
        test::writeBytes(path, "001250");
        test::writeBytes(plain, "");
        setAccessRules(path, kEveryoneMayWrite);
        const std::string granted = accessRulesOf(path);
        ASSERT_NE(granted, accessRulesOf(plain)) << "a new file would not have these rules";

        saveRecorded(path, "009999", way.replaceFailure);
        EXPECT_EQ(test::readBytes(path), "009999");
        EXPECT_EQ(accessRulesOf(path), granted);
        saveRecorded(path, "- - - - - -", way.replaceFailure);
        EXPECT_EQ(accessRulesOf(path), granted);
        EXPECT_EQ(folder.names(), (Names{"Peso.txt", "plain.txt"}));
    }
}

// ReplaceFileA replaces an existing file; where it fails in a way a move can mend, MoveFileExA
// puts the new file in place; any other failure is reported as ReplaceFileA's and leaves the old
// file as it was; a file that did not exist is moved into place.
TEST(FileReplacementWin32, ReplaceFileIsUsedAndAMoveMendsWhatItCannot) {
    using Calls = std::vector<std::string>;
    const Calls replaced{"ReplaceFileA"};
    const Calls mended{"ReplaceFileA", "MoveFileExA"};
    const struct {
        const char* what;
        DWORD replaceFailure;
        Calls calls;
    } cases[] = {
        {"replaced", 0, replaced},
        {"old file gone meanwhile", ERROR_FILE_NOT_FOUND, mended},
        {"new file left under its temporary name", ERROR_UNABLE_TO_MOVE_REPLACEMENT, mended},
        {"new file left aside, old one renamed", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, mended},
        {"old file not removable", ERROR_UNABLE_TO_REMOVE_REPLACED, mended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        test::writeBytes(path, "001250");
        EXPECT_EQ(saveRecorded(path, "- - - - - -", c.replaceFailure), c.calls);
        EXPECT_EQ(test::readBytes(path), "- - - - - -");
        EXPECT_EQ(folder.names(), Names{"Peso.txt"});
    }

    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    EXPECT_EQ(saveRecorded(path, "001250", 0), Calls{"MoveFileExA"}) << "no file yet";
    EXPECT_EQ(test::readBytes(path), "001250");

    try {
        saveRecorded(path, "009999", ERROR_INVALID_PARAMETER);
        ADD_FAILURE() << "a failure no move mends: replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.call(), "ReplaceFileA");
        EXPECT_EQ(e.message(), "Cannot create file \"" + path + "\". " +
                                   systemErrorText(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(callsMade, Calls{"ReplaceFileA"});
    EXPECT_EQ(test::readBytes(path), "001250");
    EXPECT_EQ(folder.names(), Names{"Peso.txt"});
}

}  // namespace
}  // namespace tolvek
