// Shared by the window tests of names beyond the code page: the test folder
// by its UTF-16 name, a load of a path pasted as UTF-16, and reads of the list
// as the user sees it.
#pragma once

#include "ListFixture.h"
#include "tests/window/ForeignNames.h"

#include <string>
#include <vector>

using WideRows = std::vector<std::wstring>;

class CodePageNames : public LoadAndCheck {
  protected:
    std::wstring WideFolder() const { return Widened(folder); }
    // Pastes the path into the path box, as a user would, and waits for the load.
    void LoadWide(const std::wstring& path) {
        app.threadId = 0;
        SetWindowTextW(app.pathEdit, path.c_str());
        WaitForWorker();
    }
    // The texts the list shows (it keeps them in UTF-16, whatever the code page).
    WideRows WideColumn(int column) const {
        WideRows texts;
        for (int row = 0; row < ListRows(); ++row) {
            wchar_t text[512] = L"";
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = 512;
            SendMessageW(app.fileList, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
            texts.push_back(text);
        }
        return texts;
    }
    static Rows Statuses(const char* status) { return Rows(std::size(kForeignNames), status); }
};
