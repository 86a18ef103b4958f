#pragma once

#include "base/Visibility.h"
#include "io/FileStream.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace sidrel {

// The output file of a file signing. The document is written to a file of
// its own in the target's folder and put in the target's place only by
// commit(): until then nothing appears or changes under the output name, so
// a failure, a cancel or a crash at any point leaves the target as it was.
//
// The file being written is readable by its owner only, and stays so until
// it has the target's name: no other name of it is ever readable by others.
// Where the file system can make unnamed files it has no name at all and
// vanishes with the process; elsewhere it is a hidden file beside the
// target, locked while it is in use, and a later output to the same target
// removes those that crashed runs of the same user left (unlocked files of
// the same naming).
//
// The target is the file the output name leads to: symbolic links are
// followed, the file at their end gets the document and each link stays a
// link. As the system does in shared folders, a link in a sticky folder
// writable by all is followed only when it is the process's or the folder
// owner's.
//
// A new target gets the mode any new file of the user gets in its folder
// (0666 less the umask, or what the folder's default ACL gives); an
// existing one keeps its permission bits and, where the process may set
// them, its owner and group. A file system without Unix modes (FAT, many
// network shares) gives it what it gives its files. Being a new file, it
// is no longer a hard link of the old one: other names of that file keep
// the old content.
//
// Only files this object created are ever removed (the same device and
// inode as when it created them): whatever took a name meanwhile stays.
class SIDREL_CXX_API StagedOutputFile {
public:
    // Refuses, with an IoError naming `name`, a target that is a folder, a
    // device, a pipe or a socket, a target the process may not write or,
    // in a sticky folder, may not replace, a link it may not follow, and a
    // folder in which no file can be created.
    explicit StagedOutputFile(std::string name);
    // Removes the hidden file, if any.
    ~StagedOutputFile();
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;

    // Where the document is written; it can be read, cut and sought too.
    FileStream& stream() noexcept { return stream_; }

    // Syncs the document to the device, closes it, puts it in the target's
    // place and only then gives it its mode and owner. A failure (a write
    // error the device reports late, a target that is no longer a regular
    // file, one the file system refuses to replace) leaves the target as it
    // was and a new, empty file behind stream() for another attempt.
    void commit();
    // Unless committed: closes the document and removes its hidden file. A
    // removal that fails is an IoError; discarding again tries what is left.
    void discard();

    // Which file a name stood for when this object created it.
    struct Identity {
        dev_t device;
        ino_t inode;
    };

private:
    void stage();
    bool stageUnnamed();
    void stageNamed();
    void restage() noexcept;
    void removeStaged();
    // False when the target, new at first, appeared meanwhile.
    bool putInPlace(int descriptor, bool targetExists);

    std::string name_;
    std::string target_;
    // The hidden file; empty while the document has no name.
    std::string staged_;
    std::optional<Identity> stagedIdentity_;
    FileStream stream_;
    bool committed_ = false;
};

}  // namespace sidrel
