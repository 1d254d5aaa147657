#pragma once
// lydel and lyrename over the layer tree, keeping the layer tag history in step.

#include <string>
#include <vector>

namespace velmora {

class CLayerTagHistory;
class CVelmoraLayer;

// Removes id with everything below it; unless replaying, their histories go too (history
// may be null). The full paths removed are returned (empty when id was absent).
std::vector<std::string> deleteLayer(CVelmoraLayer& root, const std::string& id,
                                     CLayerTagHistory* history, bool replaying);

// Moves id to to; unless replaying, the histories follow. True (failure, "not found")
// when id is absent. movedPaths receives the old full paths (for re-registering message
// layers under their new names).
bool renameLayer(CVelmoraLayer& root, const std::string& id, const std::string& to,
                 CLayerTagHistory* history, bool replaying, std::vector<std::string>* movedPaths);

}  // namespace velmora
