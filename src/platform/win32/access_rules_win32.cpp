// The DACL of one file set on another, through the security API (advapi32).

#include "platform/win32/access_rules_win32.h"

#include <memory>
#include <string>

#include <aclapi.h>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

struct LocalMemoryRelease {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalMemoryRelease>;

}  // namespace

bool copyAccessRules(const std::string& from, HANDLE to) {
    PACL rules = nullptr;  // points into the descriptor
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetNamedSecurityInfoA(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &rules, nullptr, &raw) != ERROR_SUCCESS) {
        return false;
    }
    const SecurityDescriptor descriptor(raw);
    return ::SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, rules,
                             nullptr) == ERROR_SUCCESS;
}

}  // namespace tolvek
