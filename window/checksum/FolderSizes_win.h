// The sizes of listed files, answered from one listing of each folder instead
// of an open of every file: a list of 100,000 names in a few folders costs a
// few folder listings, not 100,000 opens.
#pragma once

#include <cstdint>

// What a listing says of one listed name.
enum class SizeKnown {
    Found,    // a plain file of this size
    NotThere, // its folder was listed, or is not there, and holds no such file
    Unknown,  // a listing cannot tell: open the file to learn its size
};

struct SizeAnswer {
    SizeKnown known;
    uint64_t size; // Found: the file's size; otherwise 0
};

// The folders listed so far, each listed once, and what they hold.
struct FolderSizes;

// A record that has listed nothing yet; nullptr when no memory is left.
FolderSizes* NewFolderSizes();
// Gives back every listing; takes nullptr.
void FreeFolderSizes(FolderSizes* sizes);

// The size of the file a listed name names: relative to the current folder,
// in the process code page, '\\' or '/' between folders. The folder path (all
// before the last separator; none is the current folder) is listed the first
// time a name in it is asked for; later names in it are answered from that
// listing, matched without regard to letter case as the file system does.
//
// Unknown when a listing cannot give the answer that opening the file would:
// a name that is not a plain relative path (a drive, a leading separator, a
// network path, the device namespace), a step of the path that is empty,
// '.', '..' or ends in '.' or ' ' (the system strips those when it opens a
// name), a wildcard or a ':' (a stream), a name not in the code page, a
// folder whose listing failed, and an entry that is a folder or a reparse
// point (a link, whose listed size is not its target's). A name the listing does not hold
// is Unknown too when the system might still open it under that name: a
// short 8.3 name ('~') and a name beyond ASCII, whose letter case the file
// system may fold otherwise than the listing's match does.
SizeAnswer SizeOfListedName(FolderSizes& sizes, const char* name);

// How many folders have been listed (tried, successfully or not): one per
// folder however many of its names are asked for.
uint32_t FolderListingsMade(const FolderSizes& sizes);
