// Reads and removes the .sfv association under HKEY_CLASSES_ROOT, for the
// tests of the Associate command. Each Wine prefix has its own registry; the
// tests remove what they wrote so that the prefix is left as it was made.
#pragma once

#include <windows.h>

#include <string>

// The four keys the command writes, in its order.
inline const char* const kAssociationKeys[] = {"Zavrik", ".sfv", "Zavrik\\shell\\open\\command",
                                               "Zavrik\\DefaultIcon"};

// The default value of a key under HKEY_CLASSES_ROOT as stored, byte count
// and type included; found is false when the key or its value is missing.
struct StoredValue {
    bool found = false;
    DWORD type = 0;
    DWORD bytes = 0;
    std::string text;
};

inline StoredValue ReadDefaultValue(const char* subKey) {
    StoredValue stored;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return stored;
    }
    char text[1024] = "";
    stored.bytes = sizeof text - 1; // room for a terminator the value may lack
    stored.found = RegQueryValueExA(key, nullptr, nullptr, &stored.type,
                                    reinterpret_cast<BYTE*>(text), &stored.bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (stored.found) {
        stored.text.assign(text, stored.bytes);
        // REG_SZ data counts its terminator; keep the text without it.
        if (!stored.text.empty() && stored.text.back() == '\0') {
            stored.text.pop_back();
        }
    }
    return stored;
}

inline std::string Describe(const StoredValue& stored) {
    if (!stored.found) {
        return "<missing>";
    }
    return "\"" + stored.text + "\" type " + std::to_string(stored.type) + ", " +
           std::to_string(stored.bytes) + " bytes";
}

// Sets the default value of a key under HKEY_CLASSES_ROOT, creating the key.
inline bool WriteDefaultText(const char* subKey, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG result = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(lstrlenA(text) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Gives a key a DACL: everyone may do what access allows and nothing more.
// The owner keeps the right to change the DACL again.
inline bool RestrictKey(const char* subKey, REGSAM access) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, WRITE_DAC,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    alignas(DWORD) BYTE aclBytes[128];
    ACL* acl = reinterpret_cast<ACL*>(aclBytes);
    InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
    AddAccessAllowedAce(acl, ACL_REVISION, access, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    const LONG result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    FreeSid(everyone);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Removes the association's keys, first giving "Zavrik" back full access in
// case a test restricted it. A fresh prefix has no .sfv key of its own.
inline void RemoveAssociation() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Zavrik", 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
        RegCloseKey(key);
    }
    // Children before parents: a key with subkeys cannot be deleted.
    for (const char* subKey : {"Zavrik\\shell\\open\\command", "Zavrik\\shell\\open",
                               "Zavrik\\shell", "Zavrik\\DefaultIcon", "Zavrik", ".sfv"}) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, subKey);
    }
}
