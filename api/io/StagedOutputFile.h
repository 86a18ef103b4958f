#pragma once

#include "base/Visibility.h"
#include "io/FileStream.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace sidrel {

// The output file of a file signing. The document is written to a new file
// beside its target and put in the target's place only by commit(), so a
// failure at any point leaves the target as it was.
//
// The target is the file the output name leads to: symbolic links are
// followed, the file at their end gets the document and each link stays a
// link. A target that does not exist yet is created empty at once, so the
// name is taken while the signing runs, and removed when the output is
// discarded. An existing target keeps its content until commit() replaces
// it with a file of its permission bits and, where the process may set
// them, its owner and group. Being a new file, it is no longer a hard link
// of the old one: other names of that file keep the old content.
//
// Only files this object created are ever removed (the same device and
// inode as when it created them): whatever took a name meanwhile stays.
class SIDREL_CXX_API StagedOutputFile {
public:
    // Refuses, with an IoError naming `name`, a target that is a folder, a
    // device, a pipe or a socket, a target the process may not write, and a
    // folder in which no file can be created.
    explicit StagedOutputFile(std::string name);
    // Removes the staged file; a target created empty stays.
    ~StagedOutputFile();
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;

    // Where the document is written; it can be read, cut and sought too.
    FileStream& stream() noexcept { return stream_; }

    // Syncs the document to the device, closes it and puts it in the
    // target's place. A failure (a write error the device reports late, a
    // target that is no longer a regular file) leaves the target as it was
    // and a new, empty staged file behind stream() for another attempt.
    void commit();
    // Unless committed: closes the staged file and removes it, and the
    // target when this object created it. A removal that fails is an
    // IoError; discarding again tries what is left.
    void discard();

    // Which file a name stood for when this object created it.
    struct Identity {
        dev_t device;
        ino_t inode;
    };

private:
    void stage();
    void restage() noexcept;
    void removeStaged();
    void removeCreatedTarget();
    void keepTargetsOwnerAndMode();

    std::string name_;
    std::string target_;
    // The empty target this object created, held open so that no other
    // file can take its identity; closed when there is none.
    FileStream createdTarget_;
    std::string staged_;
    std::optional<Identity> stagedIdentity_;
    FileStream stream_;
    bool committed_ = false;
};

}  // namespace sidrel
