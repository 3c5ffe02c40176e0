// A file opened for positioned reads and writes. Paths are UTF-16.
#pragma once

#include <cstdint>

namespace BRX {

enum FileResult : int32_t {
    kFileNoErr = 0,
    kFileErrInvalidArgument = -50,  // null path, unknown mode or move method, a count past 32 bits
    kFileErrNotOpen = -38,
    kFileErrOpen = -43,             // the file cannot be opened
    kFileErrIO = -36,               // a read, write, positioning or resize failed
    kFileErrDiskFull = -34,
};

enum FileAccessMode : int32_t {
    kFileAccessRead = 1,
    kFileAccessReadWrite = 2,  // read and write anywhere; an existing file is never truncated
};

enum FileMoveMethod : int32_t {
    kFileBegin = 0,
    kFileCurrent = 1,
    kFileEnd = 2,
};

class File {
public:
    File();  // closed
    ~File();  // closes
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens path into file, closing what file had open. A missing file is created only with
    // createIfMissing (and only in mode 2); the file pointer starts at 0.
    static int32_t Open(const char16_t* path, int32_t accessMode, File& file, bool createIfMissing);
    bool IsOpen() const { return mFd >= 0; }
    void Close();

    // The file's length in bytes (0 when closed or when it cannot be asked).
    uint64_t SizeOnDisk() const;
    // Moves the file pointer; a position before the start fails and leaves it where it was.
    int32_t SetFilePointer(int64_t distance, int32_t moveMethod);
    // Writes count bytes at the file pointer and moves it past them; written receives the
    // bytes that reached the file, also when the write fails part-way.
    int32_t Write(const void* data, uint64_t count, uint32_t* written);
    // Reads up to count bytes at the file pointer; fewer only at the end of the file.
    int32_t Read(void* data, uint64_t count, uint32_t* read);
    // Cuts (or extends) the file at the file pointer.
    int32_t SetEndOfFile();

private:
    int mFd = -1;
    uint64_t mPosition = 0;
};

}  // namespace BRX
