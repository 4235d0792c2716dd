#include "window/checksum/FolderSizes_win.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

// Names longer than this are answered Unknown: the ANSI open they stand in
// for takes no more than MAX_PATH.
constexpr int kNameRoom = 1024;

// A block that grows; every block comes from and goes back to the process heap.
template <class T> struct Growing {
    T* data;
    uint32_t used, capacity;

    bool Append(const T* items, uint32_t n) {
        if (static_cast<uint64_t>(used) + n > capacity) {
            uint64_t grown = static_cast<uint64_t>(capacity) * 2 + 256;
            if (grown < static_cast<uint64_t>(used) + n) {
                grown = static_cast<uint64_t>(used) + n;
            }
            if (grown * sizeof(T) > 0x7FFFFFFFu) {
                return false;
            }
            const SIZE_T bytes = static_cast<SIZE_T>(grown * sizeof(T));
            void* bigger = data == nullptr ? HeapAlloc(GetProcessHeap(), 0, bytes)
                                           : HeapReAlloc(GetProcessHeap(), 0, data, bytes);
            if (bigger == nullptr) {
                return false;
            }
            data = static_cast<T*>(bigger);
            capacity = static_cast<uint32_t>(grown);
        }
        std::memcpy(data + used, items, n * sizeof(T));
        used += n;
        return true;
    }
    void Free() {
        if (data != nullptr) {
            HeapFree(GetProcessHeap(), 0, data);
        }
        data = nullptr;
        used = capacity = 0;
    }
};

// An open-addressed table of item numbers (plus one; 0 is an empty slot),
// found by each item's hash; at most half full.
struct Slots {
    uint32_t* slot;
    uint32_t capacity; // a power of two, or 0 before the first item
    uint32_t used;

    // The slot that holds the item for which same(item) is true, or the empty
    // slot where it would go.
    template <class Same> uint32_t* Find(uint32_t hash, Same same) {
        uint32_t at = hash & (capacity - 1);
        while (slot[at] != 0 && !same(slot[at] - 1)) {
            at = (at + 1) & (capacity - 1);
        }
        return &slot[at];
    }
    // Room for one more item; hashOf(item) gives the hash of an item held.
    template <class HashOf> bool MakeRoom(HashOf hashOf) {
        if (capacity != 0 && (used + 1) * 2 <= capacity) {
            return true;
        }
        const uint32_t grown = capacity == 0 ? 64 : capacity * 2;
        if (grown == 0 || grown > 0x10000000u) {
            return false;
        }
        auto* fresh = static_cast<uint32_t*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, grown * sizeof(uint32_t)));
        if (fresh == nullptr) {
            return false;
        }
        for (uint32_t i = 0; i < capacity; ++i) {
            if (slot[i] != 0) {
                uint32_t at = hashOf(slot[i] - 1) & (grown - 1);
                while (fresh[at] != 0) {
                    at = (at + 1) & (grown - 1);
                }
                fresh[at] = slot[i];
            }
        }
        Free();
        slot = fresh;
        capacity = grown;
        return true;
    }
    void Free() {
        if (slot != nullptr) {
            HeapFree(GetProcessHeap(), 0, slot);
        }
        slot = nullptr;
        capacity = 0;
    }
};

enum class FolderState : uint8_t {
    Listed, // every entry it holds is known
    Absent, // not there: it holds no files
    Failed, // could not be listed, or not to the end
};

struct Folder {
    uint32_t keyOffset; // into FolderSizes::folderKeys: its path in capitals
    uint32_t keyLength;
    uint32_t hash;
    FolderState state;
};

enum class EntryKind : uint8_t {
    File,     // a plain file: its listed size is the one an open gives
    NotAFile, // a folder or a reparse point
    Twice,    // two entries whose names differ only in letter case
};

struct Entry {
    uint64_t size;
    uint32_t folder;     // which folder holds it
    uint32_t nameOffset; // into FolderSizes::names: its name in capitals
    uint32_t hash;       // of the folder and the name
    uint16_t nameLength;
    EntryKind kind;
};

// FNV-1a over UTF-16 units, after a seed.
uint32_t HashUnits(uint32_t seed, const wchar_t* text, uint32_t length) {
    uint32_t hash = 2166136261u ^ seed;
    for (uint32_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<uint16_t>(text[i])) * 16777619u;
    }
    return hash;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Characters no listing can match: a drive or a stream, wildcards (DOS ones
// too), and what no file name holds.
bool IsRefused(wchar_t c) {
    return c < 32 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
           c == L'|';
}

// The system drops the trailing dots and blanks of each step of a path when
// it opens a name, so such a step never matches a listed name as written;
// '.' and '..' are two of them.
bool EndsStripped(const wchar_t* step, int length) {
    return length == 0 || step[length - 1] == L'.' || step[length - 1] == L' ';
}

// Names the system may open though a listing shows them otherwise: short
// 8.3 names, and letters whose case the file system may fold otherwise.
bool MayOpenUnlisted(const wchar_t* leaf, int length) {
    for (int i = 0; i < length; ++i) {
        if (leaf[i] == L'~' || leaf[i] > 0x7F) {
            return true;
        }
    }
    return false;
}

constexpr SizeAnswer kUnknown{SizeKnown::Unknown, 0};
constexpr SizeAnswer kNotThere{SizeKnown::NotThere, 0};

} // namespace

struct FolderSizes {
    Growing<Folder> folders;
    Growing<wchar_t> folderKeys;
    Slots folderSlots;
    Growing<Entry> entries;
    Growing<wchar_t> names;
    Slots entrySlots;
    uint32_t listings;

    // The folder whose path in capitals this is, or the empty slot for it.
    uint32_t* FolderSlot(const wchar_t* key, uint32_t length, uint32_t hash) {
        return folderSlots.Find(hash, [&](uint32_t i) {
            const Folder& f = folders.data[i];
            return f.hash == hash && f.keyLength == length &&
                   std::wmemcmp(folderKeys.data + f.keyOffset, key, length) == 0;
        });
    }

    uint32_t* EntrySlot(uint32_t folder, const wchar_t* name, uint32_t length, uint32_t hash) {
        return entrySlots.Find(hash, [&](uint32_t i) {
            const Entry& e = entries.data[i];
            return e.hash == hash && e.folder == folder && e.nameLength == length &&
                   std::wmemcmp(names.data + e.nameOffset, name, length) == 0;
        });
    }

    bool AddEntry(uint32_t folder, const WIN32_FIND_DATAW& found) {
        wchar_t name[MAX_PATH];
        const uint32_t length = static_cast<uint32_t>(wcsnlen(found.cFileName, MAX_PATH));
        if (length == 0 || length == MAX_PATH) {
            return true;
        }
        std::wmemcpy(name, found.cFileName, length);
        CharUpperBuffW(name, length);
        const uint32_t hash = HashUnits(folder, name, length);
        if (!entrySlots.MakeRoom([this](uint32_t i) { return entries.data[i].hash; })) {
            return false;
        }
        uint32_t* slot = EntrySlot(folder, name, length, hash);
        if (*slot != 0) {
            // A case-sensitive folder can hold both; which one an open finds
            // is the file system's choice.
            entries.data[*slot - 1].kind = EntryKind::Twice;
            return true;
        }
        const bool notAFile = (found.dwFileAttributes &
                               (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
        const Entry entry{(static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                          folder,
                          names.used,
                          hash,
                          static_cast<uint16_t>(length),
                          notAFile ? EntryKind::NotAFile : EntryKind::File};
        if (!names.Append(name, length) || !entries.Append(&entry, 1)) {
            return false;
        }
        *slot = entries.used;
        ++entrySlots.used;
        return true;
    }

    // Lists the folder at path (as written; empty for the current folder)
    // into the entries of folder number `folder`.
    FolderState List(uint32_t folder, const wchar_t* path, int length) {
        ++listings;
        wchar_t pattern[kNameRoom + 3];
        std::wmemcpy(pattern, path, length);
        int end = length;
        if (length > 0) {
            pattern[end++] = L'\\';
        }
        pattern[end++] = L'*';
        pattern[end] = L'\0';
        WIN32_FIND_DATAW found;
        // The basic level leaves out the short names; the large fetch asks for
        // more entries per call. Systems before Windows 7 know neither.
        HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
            search = FindFirstFileExW(pattern, FindExInfoStandard, &found, FindExSearchNameMatch,
                                      nullptr, 0);
        }
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // No entry at all: a folder that is there but empty (a drive's
            // root holds no '.'), or one that is not there; either way no
            // file in it opens. Any other failure (a folder that may not be
            // listed, say) may still let its files be opened.
            if (error == ERROR_FILE_NOT_FOUND) {
                return FolderState::Listed;
            }
            return error == ERROR_PATH_NOT_FOUND ? FolderState::Absent : FolderState::Failed;
        }
        FolderState state = FolderState::Listed;
        do {
            const bool dots = found.cFileName[0] == L'.' &&
                              (found.cFileName[1] == L'\0' ||
                               (found.cFileName[1] == L'.' && found.cFileName[2] == L'\0'));
            if (!dots && !AddEntry(folder, found)) {
                state = FolderState::Failed;
                break;
            }
        } while (FindNextFileW(search, &found));
        if (state == FolderState::Listed && GetLastError() != ERROR_NO_MORE_FILES) {
            state = FolderState::Failed; // cut short: a missing name may be in the rest
        }
        FindClose(search);
        return state;
    }

    // The folder path (as written, '\\' between its steps), listed if it is
    // new; nullptr when there is no memory for it.
    Folder* FolderOf(const wchar_t* path, int length) {
        wchar_t key[kNameRoom];
        std::wmemcpy(key, path, length);
        if (length > 0) {
            CharUpperBuffW(key, static_cast<DWORD>(length));
        }
        const uint32_t keyLength = static_cast<uint32_t>(length);
        const uint32_t hash = HashUnits(0, key, keyLength);
        if (!folderSlots.MakeRoom([this](uint32_t i) { return folders.data[i].hash; })) {
            return nullptr;
        }
        uint32_t* slot = FolderSlot(key, keyLength, hash);
        if (*slot != 0) {
            return &folders.data[*slot - 1];
        }
        const Folder folder{folderKeys.used, keyLength, hash, FolderState::Failed};
        if (!folderKeys.Append(key, keyLength) || !folders.Append(&folder, 1)) {
            return nullptr;
        }
        *slot = folders.used;
        ++folderSlots.used;
        const uint32_t number = folders.used - 1;
        const FolderState state = List(number, path, length);
        folders.data[number].state = state;
        return &folders.data[number];
    }
};

FolderSizes* NewFolderSizes() {
    return static_cast<FolderSizes*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FolderSizes)));
}

void FreeFolderSizes(FolderSizes* sizes) {
    if (sizes == nullptr) {
        return;
    }
    sizes->folders.Free();
    sizes->folderKeys.Free();
    sizes->folderSlots.Free();
    sizes->entries.Free();
    sizes->names.Free();
    sizes->entrySlots.Free();
    HeapFree(GetProcessHeap(), 0, sizes);
}

SizeAnswer SizeOfListedName(FolderSizes& sizes, const char* name) {
    wchar_t wide[kNameRoom];
    const int length =
        name[0] == '\0'
            ? 0
            : MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, kNameRoom) - 1;
    // Not in the code page, too long, or a leading separator: a network path,
    // the device namespace, or a path from the drive's root.
    if (length <= 0 || IsSeparator(wide[0])) {
        return kUnknown;
    }
    int stepStart = 0;
    for (int i = 0; i < length; ++i) {
        if (IsSeparator(wide[i])) {
            if (EndsStripped(wide + stepStart, i - stepStart)) {
                return kUnknown;
            }
            wide[i] = L'\\';
            stepStart = i + 1;
        } else if (IsRefused(wide[i])) {
            return kUnknown;
        }
    }
    // stepStart is where the leaf begins: after the last separator, if any.
    const wchar_t* leaf = wide + stepStart;
    const int leafLength = length - stepStart;
    if (EndsStripped(leaf, leafLength)) {
        return kUnknown;
    }
    const int folderLength = stepStart > 0 ? stepStart - 1 : 0;

    Folder* folder = sizes.FolderOf(wide, folderLength);
    if (folder == nullptr || folder->state == FolderState::Failed) {
        return kUnknown;
    }
    if (folder->state == FolderState::Absent) {
        return kNotThere;
    }
    wchar_t key[kNameRoom];
    std::wmemcpy(key, leaf, leafLength);
    CharUpperBuffW(key, static_cast<DWORD>(leafLength));
    const auto number = static_cast<uint32_t>(folder - sizes.folders.data);
    const auto keyLength = static_cast<uint32_t>(leafLength);
    const uint32_t hash = HashUnits(number, key, keyLength);
    const uint32_t* slot = sizes.entrySlots.capacity == 0
                               ? nullptr // no folder listed so far held an entry
                               : sizes.EntrySlot(number, key, keyLength, hash);
    if (slot == nullptr || *slot == 0) {
        return MayOpenUnlisted(leaf, leafLength) ? kUnknown : kNotThere;
    }
    const Entry& entry = sizes.entries.data[*slot - 1];
    if (entry.kind != EntryKind::File) {
        return kUnknown;
    }
    return {SizeKnown::Found, entry.size};
}

uint32_t FolderListingsMade(const FolderSizes& sizes) {
    return sizes.listings;
}
