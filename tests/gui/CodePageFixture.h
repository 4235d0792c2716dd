// Shared by the window tests of names beyond the code page: the files of
// tests/ForeignNames.h written under the names a build should open, an SFV
// file that lists them in UTF-8, and reads of the list as the user sees it.
#pragma once

#include "ListFixture.h"
#include "tests/ForeignNames.h"

#include <string>
#include <vector>

using WideRows = std::vector<std::wstring>;

class CodePageNames : public LoadAndCheck {
  protected:
    // Writes every foreign file under the UTF-16 name that its UTF-8 bytes
    // decode to in codePage, and the SFV list under its own name.
    std::wstring WriteListedFiles(UINT codePage) {
        for (const ForeignName& name : kForeignNames) {
            EXPECT_TRUE(WriteWideNamedFile(WideFolder() + L"\\" + DecodedAs(codePage, name.utf8),
                                           name.contents))
                << name.utf8;
        }
        const std::wstring list = WideFolder() + L"\\" + DecodedAs(codePage, kForeignListUtf8);
        EXPECT_TRUE(WriteWideNamedFile(list, ForeignSfvText()));
        return list;
    }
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
