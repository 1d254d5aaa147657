#pragma once
// Reads system.ini into the ini.* keys of the configuration store and fixes the
// program charset.

namespace velmora {

class CFileFactory;

// Opens "system.ini" with a file from `files`. A missing file leaves every default.
void loadSystemIni(CFileFactory& files);

}  // namespace velmora
