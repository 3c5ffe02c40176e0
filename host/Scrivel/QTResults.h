// Results of the QuickTime movie writer. Every operation answers 0 on success and a
// negative value on failure.
#pragma once

#include <cstdint>

namespace QT {

enum Result : int32_t {
    kNoErr = 0,
    kErrWrongState = -1,          // Open twice, a call before Open, after Finish, a second Finish
    kErrInvalidArgument = -50,    // null pointer, zero timescale or count, size not a multiple...
    kErrDiskFull = -34,           // the volume has no room left
    kErrIO = -36,                 // any other read or write failure of the movie file
    kErrPathNotFound = -43,       // the folder of the path does not exist, or the path is empty
    kErrOutOfMemory = -108,
    kErrInvalidTrack = -2009,     // a track handle this writer did not hand out
    kErrInvalidDescription = -2010,  // null, of another track type, or with invalid values
    kErrTooLarge = -2011,         // a value the file format cannot hold (a sample over 4 GiB,
                                  // more than 2^32-1 samples, a 'moov' over 4 GiB, ...)
    // The file could not be created or replaced because access to it is refused: the path
    // names an existing folder, or the file or its folder is write-protected or read-only.
    kErrAccessDenied = static_cast<int32_t>(0xA00F0005),
};

}  // namespace QT
