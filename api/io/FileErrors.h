#pragma once

#include <string>

namespace sidrel {

// The failure of opening or creating the file `path` for the system error
// `error`, worded as the platform's file failures are: FileNotFoundError
// for a missing file, IoError otherwise, the name in the message.
[[noreturn]] void throwOpenError(int error, const std::string& path, bool creating);

}  // namespace sidrel
