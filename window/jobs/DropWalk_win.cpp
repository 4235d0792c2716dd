/*
 * Turns a shell drop into list names in two stages. TakeDroppedItems copies the paths out of the
 * HDROP into one block and works out the folder names are relative to; WalkDroppedItems reads that
 * block and sends files to the sink. Each path travels as a WalkPath, in UTF-16 for file calls and
 * in the code page for the list, and Walk::Item judges it before it is sent or entered. Item and
 * Folder call each other down the tree: false from either means the sink stopped, while a name
 * left out is counted and the walk goes on.
 */
#include "window/jobs/DropWalk_win.h"

#include "core/sfv/SfvFormat.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string_view>

// Windows Vista and later; the program's headers target XP.
#ifndef WC_ERR_INVALID_CHARS
#define WC_ERR_INVALID_CHARS 0x80
#endif

namespace {

using zavrik::LeftOutReason;

// A name no file can hold: the mark of one the code page cannot write.
constexpr char kUnwritable[] = "?";

// Writes text in the program's code page; false when it does not fit or the
// code page cannot write every character (no best-fit look-alikes either:
// they would name another file).
bool ToCodePage(std::wstring_view text, char* out, int capacity, int& length) {
    BOOL usedDefault = FALSE;
    // With UTF-8 the call must be given no usedDefault pointer, so there an invalid character,
    // such as a lone surrogate, makes it return 0; in other code pages usedDefault reports the
    // loss.
    const bool utf8 = GetACP() == CP_UTF8; // which takes no default character
    length = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                 text.data(), static_cast<int>(text.size()), out, capacity - 1,
                                 nullptr, utf8 ? nullptr : &usedDefault);
    // An empty text also gives length 0, but that is no failure: it becomes an empty string.
    if ((length == 0 && !text.empty()) || usedDefault) {
        return false;
    }
    out[length] = '\0';
    return true;
}

// The UTF-8 bytes of text, for comparing folders whatever the code page.
int ToUtf8(std::wstring_view text, char* out, int capacity) {
    // One byte is kept back for the terminator; a failed conversion leaves an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out,
                                      capacity - 1, nullptr, nullptr);
    out[n > 0 ? n : 0] = '\0';
    return n;
}

// A path in both forms: in UTF-16 for the file calls, and the name relative
// to the drop's folder as the list will hold it.
struct WalkPath {
    wchar_t wide[MAX_PATH + 1];
    std::size_t wideLength;
    char name[zavrik::kSfvMaxNameBytes + 2]; // room to tell a name one byte too long
    std::size_t nameLength;
};

constexpr std::size_t kNameRoom = sizeof(WalkPath::name) - 1;

// Cuts a name at kNameRoom bytes, one more than an entry may hold, so that an overlong name still
// measures as too long: with the 255-byte limit, a name of 300 bytes is kept as 256.
void SetName(WalkPath& path, std::string_view name) {
    const std::size_t n = std::min(name.size(), kNameRoom);
    std::memcpy(path.name, name.data(), n);
    path.name[n] = '\0';
    path.nameLength = name.size() > kNameRoom ? kNameRoom : n;
}

// parent + "\" + child in both forms; false when the full path does not fit.
bool JoinChild(WalkPath& out, const WalkPath& parent, const wchar_t* childWide,
               const char* childName, bool childWritable) {
    const std::size_t childLength = std::wcslen(childWide);
    // The array has MAX_PATH + 1 units, so a path of exactly MAX_PATH units still fits with its
    // terminator, which the copy of the child brings along.
    if (parent.wideLength + 1 + childLength > MAX_PATH) {
        return false;
    }
    std::wmemcpy(out.wide, parent.wide, parent.wideLength);
    out.wide[parent.wideLength] = L'\\';
    std::wmemcpy(out.wide + parent.wideLength + 1, childWide, childLength + 1);
    out.wideLength = parent.wideLength + 1 + childLength;
    // The mark replaces the whole relative name, the parent's part included; the UTF-16 path is
    // complete either way.
    if (!childWritable) {
        SetName(out, kUnwritable);
        return true;
    }
    char joined[kNameRoom * 2 + 2];
    std::size_t at = 0;
    // Under a parent with an empty name the child's name stands alone, without a leading
    // backslash.
    if (parent.nameLength > 0) {
        std::memcpy(joined, parent.name, parent.nameLength);
        joined[parent.nameLength] = '\\';
        at = parent.nameLength + 1;
    }
    // A cut here cannot make a long name pass for a fitting one: joined holds over twice
    // kNameRoom, so a name that fills it is cut again by SetName and still comes out one byte too
    // long.
    const std::size_t n = std::min(std::strlen(childName), sizeof joined - at);
    std::memcpy(joined + at, childName, n);
    SetName(out, {joined, at + n});
    return true;
}

// One folder's entries, gathered before they are listed in order.
struct FolderEntry {
    // Offsets rather than pointers, because the blocks may move as they grow while entries are
    // still being added.
    std::size_t wideOffset; // in wchar_t units into wideNames
    std::size_t nameOffset; // into names
    bool writable;
    bool folder;
    bool link; // a folder that is a reparse point: a link or junction
    uint64_t size;
};

// Only folders count as links here; a file that is a reparse point goes on as a plain file.
bool IsFolderLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A block that grows; every block comes from and goes back to the process heap.
template <class T> struct Growing {
    T* data = nullptr;
    std::size_t used = 0, capacity = 0;
    ~Growing() { HeapFree(GetProcessHeap(), 0, data); }
    // Items are copied as raw bytes, so T must be trivially copyable. Added a few at a time, they
    // take the capacity through 256, 768 and 1792; a larger request gets just the room it needs.
    // On failure the old block and its contents stay as they were.
    bool Append(const T* items, std::size_t n) {
        if (used + n > capacity) {
            const std::size_t grown = std::max(used + n, capacity * 2 + 256);
            void* bigger = data == nullptr
                               ? HeapAlloc(GetProcessHeap(), 0, grown * sizeof(T))
                               : HeapReAlloc(GetProcessHeap(), 0, data, grown * sizeof(T));
            if (bigger == nullptr) {
                return false;
            }
            data = static_cast<T*>(bigger);
            capacity = grown;
        }
        std::memcpy(data + used, items, n * sizeof(T));
        used += n;
        return true;
    }
};

// The texts lie in two shared blocks, each with its terminator, so sorting moves only the small
// entries and leaves the texts in place.
struct FolderListing {
    Growing<wchar_t> wideNames;
    Growing<char> names;
    Growing<FolderEntry> entries;

    bool Add(const WIN32_FIND_DATAW& found) {
        const std::size_t wideLength = std::wcslen(found.cFileName);
        // A name of 255 UTF-16 units takes at most 765 bytes in UTF-8, which fits the 768 that
        // ToCodePage may use here.
        char name[kNameRoom * 3 + 1];
        int length = 0;
        const bool writable = ToCodePage({found.cFileName, wideLength}, name, sizeof name, length);
        // The entry is kept with an empty name, not dropped, so that the walk still meets it and
        // can count it as left out.
        if (!writable) {
            length = 0;
            name[0] = '\0';
        }
        // The offsets are the blocks' ends before the texts are appended, which is where those
        // texts will begin.
        const FolderEntry entry{wideNames.used,
                                names.used,
                                writable,
                                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                IsFolderLink(found.dwFileAttributes),
                                (static_cast<uint64_t>(found.nFileSizeHigh) << 32) |
                                    found.nFileSizeLow};
        // The entry goes in last: if memory runs out at a text, no entry refers to a text that is
        // not there.
        return wideNames.Append(found.cFileName, wideLength + 1) &&
               names.Append(name, static_cast<std::size_t>(length) + 1) &&
               entries.Append(&entry, 1);
    }
    const wchar_t* WideOf(const FolderEntry& e) const { return wideNames.data + e.wideOffset; }
    const char* NameOf(const FolderEntry& e) const { return names.data + e.nameOffset; }
};

bool IsDotEntry(const wchar_t* name) {
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

struct Walk {
    DroppedFileSink sink;
    void* context;
    zavrik::LeftOutCounts& leftOut;

    // Fills the listing and closes the search before any subfolder is entered, so a deep tree
    // never holds more than one search open. False means only that there is nothing to go through,
    // not that the walk should stop.
    bool Gather(const WalkPath& path, FolderListing& listing) {
        if (path.wideLength + 2 > zavrik::kMaxFullPathBytes) {
            leftOut.Count(LeftOutReason::TooLong); // nothing in it fits a full path
            return false;
        }
        wchar_t pattern[MAX_PATH + 1];
        // The path is followed by three units, a backslash, a star and the terminator. They fit
        // only while kMaxFullPathBytes is no more than MAX_PATH, since the test above is the one
        // bound on the length.
        std::wmemcpy(pattern, path.wide, path.wideLength);
        std::wmemcpy(pattern + path.wideLength, L"\\*", 3);
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) {
            return false; // gone or unreadable: nothing in it can be listed
        }
        do {
            if (!IsDotEntry(found.cFileName) && !listing.Add(found)) {
                break; // out of memory: what fitted is listed
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return true;
    }

    // The listing stays in memory until all its subfolders are done, so memory and stack grow with
    // the depth. The depth is bounded, because each level adds at least two units to a path of
    // limited length.
    bool Folder(const WalkPath& path) {
        FolderListing listing;
        if (!Gather(path, listing)) {
            return true;
        }
        FolderEntry* begin = listing.entries.data;
        // Sorted by code page names, as the list will show them; files and subfolders are mixed,
        // and a subfolder's files come where its own name falls.
        std::sort(begin, begin + listing.entries.used,
                  [&](const FolderEntry& a, const FolderEntry& b) {
                      return zavrik::ListedBefore(listing.NameOf(a), listing.NameOf(b));
                  });
        for (std::size_t i = 0; i < listing.entries.used; ++i) {
            const FolderEntry& entry = begin[i];
            // Tested before the path is joined, so a link counts as a link even where its path
            // would be too long. Entering a junction that points to its own parent would list the
            // same files again at each level.
            if (entry.link) {
                leftOut.Count(LeftOutReason::Link); // never entered
                continue;
            }
            WalkPath child;
            if (!JoinChild(child, path, listing.WideOf(entry), listing.NameOf(entry),
                           entry.writable)) {
                leftOut.Count(LeftOutReason::TooLong);
                continue;
            }
            if (!Item(child, entry.folder, entry.size)) {
                return false;
            }
        }
        return true;
    }

    // Dropped items and entries found in folders both pass through here. A folder is judged by its
    // own name before it is opened, so one left out counts once, whatever it holds.
    bool Item(const WalkPath& path, bool isFolder, uint64_t size) {
        const LeftOutReason reason =
            zavrik::WhyLeftOut({path.name, path.nameLength}, path.wideLength);
        if (reason != LeftOutReason::None) {
            leftOut.Count(reason);
            return true;
        }
        return isFolder ? Folder(path) : sink(context, path.name, size);
    }
};

// The view points into out, which must outlive it.
std::string_view FolderUtf8(const DroppedItems& items, char* out, int capacity) {
    const int n = ToUtf8({items.paths, items.folderChars}, out, capacity);
    return {out, static_cast<std::size_t>(n > 0 ? n : 0)};
}

} // namespace

DroppedItems* TakeDroppedItems(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0) {
        return nullptr;
    }
    std::size_t chars = 0;
    // The length asked for with no buffer leaves out the terminator, hence the 1 added for each
    // path.
    for (UINT i = 0; i < count; ++i) {
        chars += DragQueryFileW(drop, i, nullptr, 0) + 1;
    }
    auto* items = static_cast<DroppedItems*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DroppedItems) + chars * sizeof(wchar_t)));
    // The folder is found on UTF-8 forms, which hold every name whole.
    const std::size_t utf8Bytes = chars * 3 + 1;
    // A UTF-16 unit takes at most three bytes in UTF-8. Paths of 10 and 12 units give chars = 24
    // and 73 bytes, enough for 30 + 1 and 36 + 1.
    auto* utf8 = static_cast<char*>(GlobalAlloc(GMEM_FIXED, utf8Bytes));
    auto* views = static_cast<std::string_view*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, count * sizeof(std::string_view)));
    if (items == nullptr || utf8 == nullptr || views == nullptr) {
        GlobalFree(items);
        GlobalFree(utf8);
        GlobalFree(views);
        return nullptr;
    }
    items->count = count;
    wchar_t* at = items->paths;
    char* utf8At = utf8;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        DragQueryFileW(drop, i, at, length + 1);
        const int n = ToUtf8({at, length}, utf8At, static_cast<int>(utf8 + utf8Bytes - utf8At));
        views[i] = {utf8At, static_cast<std::size_t>(n > 0 ? n : 0)};
        utf8At += views[i].size() + 1;
        at += length + 1;
    }
    const std::size_t folderBytes = zavrik::DropFolderLength({views, count});
    // The folder's length was found in UTF-8 bytes but is needed in UTF-16 units, so its bytes are
    // measured again: "C:\é\" is 6 bytes but 5 units. This must come before the frees below, as
    // views[0] points into utf8.
    items->folderChars = static_cast<DWORD>(
        folderBytes == 0 ? 0
                         : MultiByteToWideChar(CP_UTF8, 0, views[0].data(),
                                               static_cast<int>(folderBytes), nullptr, 0));
    GlobalFree(utf8);
    GlobalFree(views);
    return items;
}

LeftOutReason FirstDroppedPath(const DroppedItems& items, char* out, std::size_t maxLength) {
    return DroppedPathText(items.paths, out, maxLength);
}

LeftOutReason DroppedPathText(const wchar_t* wide, char* out, std::size_t maxLength) {
    const std::size_t wideLength = std::wcslen(wide);
    if (wideLength > maxLength) {
        return LeftOutReason::TooLong; // every character takes a byte at least
    }
    char path[MAX_PATH * 3 + 1];
    int length = 0;
    // ToCodePage fails alike for want of room and for an unwritable character, which is why the
    // length is tested first.
    if (!ToCodePage({wide, wideLength}, path, sizeof path, length)) {
        return LeftOutReason::NotInCodePage;
    }
    // The units may fit where the bytes do not: 200 units can take 600 bytes in UTF-8. Nothing is
    // written to out unless the whole path fits.
    if (static_cast<std::size_t>(length) > maxLength) {
        return LeftOutReason::TooLong;
    }
    std::memcpy(out, path, static_cast<std::size_t>(length) + 1);
    return LeftOutReason::None;
}

void ChangeToDropFolder(const DroppedItems& items) {
    wchar_t folder[MAX_PATH + 1] = L"";
    // With no common folder, or one too long for the buffer, the current directory stays as it is.
    // The folder is copied because in the block it runs straight on into the rest of the first
    // path.
    if (items.folderChars > 0 && items.folderChars <= MAX_PATH) {
        std::wmemcpy(folder, items.paths, items.folderChars);
        folder[items.folderChars] = L'\0';
        SetCurrentDirectoryW(folder);
    }
}

// Dropped items are taken in the shell's order; only what is inside a folder is sorted. File calls
// here use full paths, so the walk does not depend on the current directory.
bool WalkDroppedItems(const DroppedItems& items, DroppedFileSink sink, void* context,
                      zavrik::LeftOutCounts& leftOut) {
    Walk walk{sink, context, leftOut};
    char folderBytes[MAX_PATH * 3 + 1];
    const std::string_view folder = FolderUtf8(items, folderBytes, sizeof folderBytes);
    const wchar_t* path = items.paths;
    for (DWORD i = 0; i < items.count; ++i) {
        const std::size_t length = std::wcslen(path);
        const wchar_t* next = path + length + 1;
        // Beyond this length the path would overrun item.wide and the UTF-8 buffer below.
        if (length > MAX_PATH) {
            leftOut.Count(LeftOutReason::TooLong);
            path = next;
            continue;
        }
        char utf8[MAX_PATH * 3 + 1];
        ToUtf8({path, length}, utf8, sizeof utf8);
        if (!zavrik::IsInFolder(utf8, folder)) {
            leftOut.Count(LeftOutReason::OtherDrive);
            path = next;
            continue;
        }
        WalkPath item;
        std::wmemcpy(item.wide, path, length + 1);
        item.wideLength = length;
        char name[kNameRoom * 3 + 1];
        int nameLength = 0;
        // The subtraction relies on the folder test above, as a path shorter than the folder would
        // wrap round. With the folder "C:\pics\" of 8 units, "C:\pics\a.jpg" of 13 leaves the 5 of
        // "a.jpg".
        const std::wstring_view relative{path + items.folderChars, length - items.folderChars};
        SetName(item, ToCodePage(relative, name, sizeof name, nameLength)
                          ? std::string_view(name, static_cast<std::size_t>(nameLength))
                          : std::string_view(kUnwritable));
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // When the attributes cannot be read, the item is taken for a file of size 0.
        const bool known = GetFileAttributesExW(item.wide, GetFileExInfoStandard, &data);
        const bool isFolder = known && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (known && IsFolderLink(data.dwFileAttributes)) {
            leftOut.Count(LeftOutReason::Link); // a dropped link is not entered either
            path = next;
            continue;
        }
        // A file that is gone by now is listed all the same, as Add Files lists it.
        const uint64_t size =
            known ? (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
        if (!walk.Item(item, isFolder, size)) {
            return false;
        }
        path = next;
    }
    return true;
}
