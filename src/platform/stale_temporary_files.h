#pragma once
// Temporary files that an earlier run's saves left in the program's folder: a run that was
// killed between creating its temporary file and renaming it over the target leaves one.
// Called once the folder is claimed for this copy, so that no other copy is saving there.

#include <string>
#include <string_view>

namespace tolvek {

// Removes from `folder` each regular file whose name is a temporary name of `fileName`
// (isTemporaryNameOf). Links, folders and anything else of such a name are left alone, as is
// every other name. Failures are ignored: a file left over does no harm.
void removeStaleTemporaryFiles(const std::string& folder, std::string_view fileName);

}  // namespace tolvek
