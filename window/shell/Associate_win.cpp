#include "window/shell/Associate_win.h"

#include "window/base/AppState_win.h"

#include <cstdio>
#include <cstring>

namespace {

// Creates or opens the key under HKEY_CLASSES_ROOT and sets its default value.
bool WriteDefaultValue(const char* subKey, const char* value) {
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, const_cast<char*>(""),
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &app.regKey,
                        &app.regDisposition) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD bytes = static_cast<DWORD>(std::strlen(value) + 1);
    const LONG result =
        RegSetValueExA(app.regKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    RegCloseKey(app.regKey);
    return result == ERROR_SUCCESS;
}

bool WriteAssociation() {
    char modulePath[256];
    char text[360];
    if (!WriteDefaultValue("Zavrik", "SFV File") || !WriteDefaultValue(".sfv", "Zavrik")) {
        return false;
    }
    // A result that fills the whole buffer means the path was cut off: a
    // command naming a cut-off path would start nothing, so it is not written.
    const DWORD length = GetModuleFileNameA(app.instance, modulePath, sizeof modulePath);
    if (length == 0 || length >= sizeof modulePath) {
        return false;
    }
    std::snprintf(text, sizeof text, "\"%s\" \"%%1\"", modulePath);
    if (!WriteDefaultValue("Zavrik\\shell\\open\\command", text)) {
        return false;
    }
    std::snprintf(text, sizeof text, "%s,0", modulePath);
    return WriteDefaultValue("Zavrik\\DefaultIcon", text);
}

} // namespace

void AssociateSfvFiles() {
    if (WriteAssociation()) {
        MessageBoxA(app.mainWindow, "done", "Summary", MB_OK | MB_ICONINFORMATION);
    } else {
        MessageBoxA(app.mainWindow, "ERROR!", "Error", MB_OK | MB_ICONWARNING);
    }
}
