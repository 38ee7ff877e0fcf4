// Whole-file reading and writing: files are written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// Reads the whole file. False when it does not exist (or is no regular
// file); a file that is there but cannot be read raises ENelpa
// "Cannot open file <name>".
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// A file read piece by piece, from its start to its end.
class TReadingFile {
public:
  TReadingFile() = default;
  ~TReadingFile();
  TReadingFile(const TReadingFile&) = delete;
  TReadingFile& operator=(const TReadingFile&) = delete;
  // False when the file does not exist (or is no regular file); a file that
  // is there but cannot be opened raises ENelpa "Cannot open file <name>".
  bool Open(const std::string& fileName);
  // The size the file had when it was opened.
  uint64_t Size() const { return FSize; }
  // Reads up to size bytes; answers how many, 0 at the end of the file.
  // Failures raise ENelpa "Cannot open file <name>".
  size_t Read(char* data, size_t size);

private:
  int FFd = -1;
  uint64_t FSize = 0;
  std::string FFileName;
};

// Writes the bytes to a new file beside fileName (with the old file's
// permissions) and renames it over fileName, so the file is replaced whole
// or not at all. Raises ENelpa "Unable to write to <name>" on failure.
void WriteWholeFile(const std::string& fileName, const std::string& bytes);

// Removes what writes of fileName that never ended (a killed process) left
// beside it: the regular files named fileName + ".~<pid>-<n>.tmp" whose
// process has gone. The temporaries of writes under way, in this process or
// in a live one, stay, and so does every other file.
void RemoveInterruptedWrites(const std::string& fileName);

// A file written piece by piece under a temporary name beside fileName (with
// the old file's permissions) and renamed over it by Commit once its data is
// on disk. Destroyed without Commit (a failed or interrupted write), it
// removes the temporary file and leaves fileName as it was. Failures raise
// ENelpa "Unable to write to <name>".
class TReplacingFile {
public:
  explicit TReplacingFile(const std::string& fileName);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;
  void Write(const char* data, size_t size);
  // Appends up to `size` bytes read from the descriptor at its position,
  // inside the kernel where it can; answers the bytes copied (0 at the end
  // of the source). A failure to read gives false in *readFailed (when
  // given) and answers 0; a failure to write raises as Write does.
  size_t CopyFrom(int sourceFd, size_t size, bool* readFailed = nullptr);
  // Replaces bytes written earlier, from offset on.
  void WriteAt(uint64_t offset, const char* data, size_t size);
  // The temporary's name, for a writer that makes and fills the file by its
  // name rather than through Write (the file made here is left to it): Sync
  // and Commit then take the file that stands under that name.
  const std::string& HandOverByName();
  // Puts the data on disk and closes the temporary; a Commit after it only
  // renames.
  void Sync();
  void Commit();

private:
  friend void CommitTogether(const std::vector<TReplacingFile*>& files);
  [[noreturn]] void fail();
  void startWriteBack();
  // The temporary's serial number, listed as under way while this object
  // lives, so that RemoveInterruptedWrites leaves it alone.
  struct TUnderWay {
    TUnderWay();
    ~TUnderWay();
    TUnderWay(const TUnderWay&) = delete;
    TUnderWay& operator=(const TUnderWay&) = delete;
    unsigned Serial;
  };
  TUnderWay FUnderWay;
  int FFd = -1;
  bool FByName = false, FSynced = false, FCommitted = false;
  uint64_t FWritten = 0, FFlushedTo = 0;
  std::string FFileName, FTemporary;
};

// Puts several replacing files (nil ones passed over) in place as one set:
// all are synced first, then renamed over their files one right after
// another in the order given, and their folders synced. Until the first
// rename every old file stands as it was; a failure before it raises and
// the temporaries go with their objects. A failure among the renames raises
// naming the file not replaced (those before it are in place).
void CommitTogether(const std::vector<TReplacingFile*>& files);

} // namespace kuv
